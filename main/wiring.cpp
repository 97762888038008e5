#include "main/wiring.h"

#include "main/main_program.h"
#include "ui/main_menus.h"
#include "ui/standard_fkeys.h"

namespace vellum::main {

void connect_parts(MainProgram& program) {
    MainHooks& h = program.hooks;
    h.set_standard_function_keys = [](MainProgram& p) { ui::set_standard_function_keys(*p.ui); };
    h.menu_bar = [](MainProgram& p, int start_mode, int side) {
        return ui::run_main_menu_bar(*p.ui, start_mode, side);
    };
}

}  // namespace vellum::main
