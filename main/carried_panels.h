// The panels' state in the settings block: the live areas (directory, drive,
// container file name, filters, active panel) written after every change and
// read at every start, and the carried fields (container type, the disk
// image descriptor bytes, partition stacks, cursor and shown entries, column
// layouts) collected before a shell exit and applied at a restart, so that
// the panels come back as they were, inside an image included.
#pragma once

#include <cstdint>

#include "loader/settings_block.h"
#include "panels/panel.h"

namespace vellum::main {

// Directory, drive and filters of both panels and the active panel from the
// block's live areas.
void panels_from_block(panels::PanelSet& set, const uint8_t* block);
// Directory, drive and container file name of both panels and the active
// panel into the block's live areas.
void panels_to_block(const panels::PanelSet& set, uint8_t* block);

// Restart: container type, container file name, the descriptor and the view
// of each panel from the carried fields. A container that cannot be opened
// here, or descriptor bytes outside the image's geometry, leave the panel on
// its host directory or the image's top level.
void apply_carried_panels(panels::PanelSet& set, const loader::CarriedState& carried,
                          const uint8_t* block);
// Before a shell exit: the same fields into `carried`.
void collect_carried_panels(const panels::PanelSet& set, loader::CarriedState& carried);

// The column layouts from the carried bytes; the built-in ones while the
// bytes are all zero (nothing stored yet).
void layouts_from_carried(panels::PanelSet& set, const loader::CarriedState& carried);

}  // namespace vellum::main
