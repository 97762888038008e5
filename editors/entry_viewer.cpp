/*
 * Turns a view or edit request for the panel entry into a run of tools. open_entry_viewer first
 * normalises the key: command-line open results become F3, F4 or Alt-F4 with only the first tool
 * forced internal, and hex editing inside a sector image goes to the sector editor hook. It then
 * opens the entry's bytes through open_entry_source and hands a ViewedFile to Dispatch.
 * Dispatch::run loops: each tool's answer key picks the next tool or a final action, until a tool
 * answers something else. External programs are only considered for host files with a path, and
 * the chain always ends after one of them runs.
 */
#include "editors/entry_viewer.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "editors/text_viewer.h"
#include "formats/container_type.h"
#include "formats/pc64.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/help_scope.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace {

namespace pk = platform;

// Help topic kept in force by a HelpScope while the internal text editor hook runs.
constexpr int kEditorTopic = 19;
// Passed to info_box as its display duration.
constexpr int kInfoDuration = 300;

enum class Tool { kViewer, kEditor, kHexEditor };

std::string mark(const std::string& text) {
    return std::string(1, '\xF7') + text;
}

// The panels the sector editor works on take Alt-F4 and disk hex edit for it.
bool is_sector_image(std::uint8_t type) {
    // Only these five container codes count. Any other code, including kContainerNone for host
    // files, leaves Alt-F4 to the ordinary hex editor hook.
    return type == formats::kContainerD64 || type == formats::kContainerD71 ||
           type == formats::kContainerD81 || type == formats::kContainerD80 ||
           type == formats::kContainerD82;
}

// A C64 text candidate: SEQ and PRG entries of containers, and host files
// named .SEQ or as PC64 files (.S00, .P00 and their numbers).
void mark_c64_text(const formats::EntryLocation& where, ViewedFile& file) {
    // Container entries are judged by their type text alone, by substring, so any type containing
    // SEQ or PRG is marked, and the host name is never looked at.
    if (where.container_type != formats::kContainerNone) {
        const std::string_view type = where.entry.type_view();
        file.c64_file = type.find("SEQ") != std::string_view::npos ||
                        type.find("PRG") != std::string_view::npos;
        return;
    }
    const std::size_t dot = where.host_name.find_last_of('.');
    // Needs exactly three characters after a dot that is not the first character: "GAME.P00" (size
    // 8, dot 4) passes, while ".SEQ" and "a.SEQX" are left unmarked.
    if (dot == std::string::npos || dot == 0 || where.host_name.size() - dot != 4) {
        return;
    }
    std::string extension = where.host_name.substr(dot + 1);
    // Upper-cased so that ".seq" and ".p01" match the same way as ".SEQ" and ".P01".
    for (char& c : extension) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const bool digits = std::isdigit(static_cast<unsigned char>(extension[1])) != 0 &&
                        std::isdigit(static_cast<unsigned char>(extension[2])) != 0;
    // An S or P followed by two digits, such as "S07" or "P12"; "PRG" fails the digit test and is
    // not treated as PC64.
    const bool pc64 = (extension[0] == 'S' || extension[0] == 'P') && digits;
    file.c64_file = extension == "SEQ" || pc64;
    if (pc64 && file.io != nullptr) {
        // The C64 data follows the PC64 header.
        std::array<std::uint8_t, formats::pc64::kHeaderSize> header{};
        const std::string_view signature = formats::pc64::kSignatureText;
        // The data start moves past the header only when a full header reads from offset 0, begins
        // with the signature and has a zero byte right after it. Otherwise c64_data_start stays 0
        // while c64_file stays true.
        if (file.io->read_at(0, header) == header.size() &&
            std::equal(signature.begin(), signature.end(), header.begin()) &&
            header[signature.size()] == 0) {
            file.c64_data_start = header.size();
        }
    }
}

// Holds references to the request, hooks and shared viewer state for one open, so every tool in a
// chain sees the same configuration and ViewerState.
class Dispatch {
  public:
    Dispatch(ui::Ui& ui, const EntryViewerRequest& request, ViewerHooks& hooks, ViewerState& state)
        : ui_(ui), request_(request), hooks_(hooks), state_(state) {}

    std::uint16_t run(Tool first, bool internal_only, ViewedFile& file);

  private:
    bool host() const { return request_.where.container_type == formats::kContainerNone; }
    // Options are stored as bytes, and any nonzero value counts as on.
    bool option(loader::Option which) const { return ui_.options[which] != 0; }
    std::uint16_t external(const std::string& command, std::uint16_t key, const ViewedFile& file);
    std::uint16_t editor(bool internal_only, ViewedFile& file);
    // An empty hook answers 0, which makes run end the chain.
    std::uint16_t call(const std::function<std::uint16_t(ViewedFile&)>& hook, ViewedFile& file) {
        return hook ? hook(file) : 0;
    }

    ui::Ui& ui_;
    const EntryViewerRequest& request_;
    ViewerHooks& hooks_;
    ViewerState& state_;
};

// Quotes the host path into a command line and hands it to run_external with the tool's key. It
// always answers 0, so nothing chains after an external program.
std::uint16_t Dispatch::external(const std::string& command, std::uint16_t key,
                                 const ViewedFile& file) {
    if (hooks_.run_external) {
        hooks_.run_external(external_command_line(command, file.host_path), key);
    }
    return 0;
}

// F4: the configured editor, or the internal one with the size rule.
std::uint16_t Dispatch::editor(bool internal_only, ViewedFile& file) {
    const std::string& command = request_.external.editor;
    // External programs need a host file with a path and no forced-internal request. F4's new file
    // (empty host_path) therefore always gets the internal editor.
    const bool may_run_external = !internal_only && host() && !file.host_path.empty();
    // With the external text editor option on and a command set, the external editor runs whatever
    // the file's size.
    if (may_run_external && option(loader::Option::ExternalTextEditor) && !command.empty()) {
        return external(command, kEditKey, file);
    }
    // Larger than 64000 bytes; a null io, as for a new file, never counts as large.
    const bool large = file.io != nullptr && file.io->size() > kInternalEditorLimit;
    if (may_run_external && large) {
        // With the option on but no command, only a warning is shown and control falls through to
        // the internal editor.
        if (option(loader::Option::ExternalWhenTooLarge)) {
            if (command.empty()) {
                ui::attention_box(
                    ui_,
                    mark("CThe file you are about to edit is too large for the internal editor,\n"
                         "there is no external editor defined, and the configuration option\n"
                         "is set to run the external editor. Please check your configuration and\n"
                         "select an external editor first!"));
            } else {
                ui::info_box(ui_, "\n" + mark("CRunning external editor"), kInfoDuration);
                return external(command, kEditKey, file);
            }
        } else {
            // With the option off, the user is asked. A zero handle means no window opened, and
            // nothing runs at all.
            const int handle =
                ui::open_window_centred(ui_, " Run External Editor ", 70, 10, ui::kKindInfo);
            if (handle == 0) {
                return 0;
            }
            ui::print_text(
                ui_, handle,
                "\n" +
                    mark("CThe file you are about to edit might be too large for the internal\n") +
                    mark("Ceditor. Do you want to edit it with the external editor instead?"));
            // The checkbox is bound directly to the option byte, so ticking it changes the setting
            // for every later F4.
            std::uint8_t& check = ui_.options[loader::Option::ExternalWhenTooLarge];
            ui::DialogBuilder b(ui_, handle);
            b.check(1, 4, "Use external editor when file too large", check);
            b.buttons(ui::ButtonSet::YesNo, 0);
            // Esc cancels everything. 'N' falls through to the internal editor, and 'Y' runs the
            // external command, even if that command is empty.
            const std::uint16_t answer = b.run_until({'Y', 'N', pk::kKeyEsc});
            ui::close_window(ui_, handle);
            if (answer == pk::kKeyEsc) {
                return 0;
            }
            if (answer == 'Y') {
                return external(command, kEditKey, file);
            }
        }
    }
    // The scope sets the editor help topic only for the duration of the hook call.
    const ui::HelpScope help(ui_, {kEditorTopic, 0});
    const std::uint16_t answer = call(hooks_.text_editor, file);
    return answer;
}

std::uint16_t Dispatch::run(Tool first, bool internal_only, ViewedFile& file) {
    Tool tool = first;
    std::uint16_t answer = 0;
    bool first_run = true;
    // Caps the number of tool switches at 1000, after which the chain ends with 0.
    for (int guard = 0; guard < 1000; ++guard) {
        const bool external_allowed = !internal_only && host() && !file.host_path.empty();
        switch (tool) {
            case Tool::kViewer:
                // The external viewer is only offered on the first pass. Coming back to the viewer
                // later in a chain always uses the internal one.
                if (first_run && external_allowed && option(loader::Option::ExternalViewer) &&
                    !request_.external.viewer.empty()) {
                    return external(request_.external.viewer, kViewKey, file);
                }
                answer =
                    hooks_.text_viewer ? hooks_.text_viewer(file) : text_viewer(ui_, file, state_);
                break;
            case Tool::kEditor:
                // A chained editor follows option 18 even after an open result.
                answer = editor(first_run && internal_only, file);
                break;
            case Tool::kHexEditor:
                if (first_run && external_allowed && option(loader::Option::ExternalHexEditor) &&
                    !request_.external.hex_editor.empty()) {
                    return external(request_.external.hex_editor, kHexEditKey, file);
                }
                answer = call(hooks_.hex_editor, file);
                break;
        }
        first_run = false;
        // The tool's answer decides the next step. Only Alt-F1, directly or from the BASIC
        // listing, loops back to another tool.
        switch (answer) {
            case kToolEditor:
                // Alt-F1 toggles between tools: from the editor back to the viewer, and from the
                // viewer or hex editor to the editor. F3 then Alt-F1 twice goes viewer, editor,
                // viewer.
                tool = tool == Tool::kEditor ? Tool::kViewer : Tool::kEditor;
                continue;
            case kToolPrint:
                if (hooks_.print) {
                    hooks_.print(file);
                }
                return answer;
            case kToolBasicListing:
                // The BASIC listing answers with its own key. Alt-F1 continues the loop in the
                // editor, print or disassemble runs once, and the listing's answer is returned.
                answer = call(hooks_.basic_listing, file);
                if (answer == kToolEditor) {
                    tool = Tool::kEditor;
                    continue;
                }
                if (answer == kToolPrint && hooks_.print) {
                    hooks_.print(file);
                } else if (answer == kToolDisassembler && hooks_.disassemble) {
                    hooks_.disassemble(file);
                }
                return answer;
            case kToolDisassembler:
                if (hooks_.disassemble) {
                    hooks_.disassemble(file);
                }
                return answer;
            // Any other answer, 0 included, ends the chain with 0.
            default:
                return 0;
        }
    }
    return 0;
}

}  // namespace

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen). For example, it's becomes 'it'\''s', and an empty text becomes ''.
std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += "'";
    return out;
}

std::string external_command_line(const std::string& command, const std::string& path) {
    return command + " " + shell_quoted(path);
}

std::uint16_t open_entry_viewer(ui::Ui& ui, files::FileTable& files,
                                const EntryViewerRequest& request, ViewerHooks& hooks,
                                ViewerState& state, formats::Prompter& prompter) {
    std::uint16_t key = request.key;
    bool internal_only = false;
    // Open results become the matching request keys and set internal_only, which run applies only
    // to its first tool.
    if (key == kOpenResultEdit || key == kOpenResultView || key == kOpenResultHex) {
        key = key == kOpenResultEdit ? kEditKey : key == kOpenResultView ? kViewKey : kHexEditKey;
        internal_only = true;
    }
    const bool sector_image = is_sector_image(request.where.container_type);
    // Disk hex edit only acts inside sector images and plain hex edit only outside them. The wrong
    // pairing returns 0 without opening anything.
    if (key == kDiskHexEditCommand) {
        if (!sector_image) {
            return 0;
        }
        key = kHexEditKey;
    } else if (key == kHexEditCommand) {
        if (sector_image) {
            return 0;
        }
        key = kHexEditKey;
    }
    // Alt-F4 in a sector image never reaches the entry; the sector editor hook takes it and the
    // answer is 0.
    if (key == kHexEditKey && sector_image) {
        if (hooks.sector_editor) {
            hooks.sector_editor();
        }
        return 0;
    }
    // Any key other than the three request keys maps to the hex editor here, but is rejected just
    // below.
    const Tool tool = key == kEditKey   ? Tool::kEditor
                      : key == kViewKey ? Tool::kViewer
                                        : Tool::kHexEditor;
    if (key != kEditKey && key != kViewKey && key != kHexEditKey) {
        return 0;
    }
    Dispatch dispatch(ui, request, hooks, state);
    const bool host = request.where.container_type == formats::kContainerNone;
    // A directory entry can only be edited, and only on a host panel. The editor then starts with
    // an empty ViewedFile and asks for a name.
    if (request.where.is_directory) {
        if (tool != Tool::kEditor || !host) {
            return 0;
        }
        ViewedFile none;  // a new file: the editor asks for its name
        return dispatch.run(tool, internal_only, none);
    }
    formats::EntrySource source =
        formats::open_entry_source(files, request.where, prompter, request.temp_directory);
    // A cancelled open returns silently, with no message.
    if (source.result == formats::EntryOpen::kCancelled) {
        return 0;
    }
    if (!source.message.empty()) {
        // A cannot-open result with exactly two lines goes to file_message_box as separate
        // arguments. Any other message is joined with newlines into one attention box, and it is
        // shown even when the entry did open.
        if (source.result == formats::EntryOpen::kCannotOpen && source.message.size() == 2) {
            ui::file_message_box(ui, source.message[0], source.message[1]);
        } else {
            std::string text;
            for (const std::string& line : source.message) {
                text += (text.empty() ? "" : "\n") + line;
            }
            ui::attention_box(ui, text);
        }
    }
    if (source.io == nullptr) {
        return 0;
    }
    // file.io borrows from source, which stays alive until this function returns, so the pointer
    // stays valid through the whole chain.
    ViewedFile file;
    file.io = source.io.get();
    file.shown_name = source.shown_name;
    if (host) {
        // Only host files get a path, which is what allows external programs and tools that reopen
        // the file.
        file.host_path = formats::entry_host_path(request.where);
    }
    mark_c64_text(request.where, file);
    return dispatch.run(tool, internal_only, file);
}

}  // namespace vellum::editors
