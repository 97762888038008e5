// The listing screen of the disassembler: rows, status lines, key bar,
// menus and pop-ups, and the listing's own commands.
#pragma once

#include "disasm/session.h"
