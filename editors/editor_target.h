#pragma once
// The image a disk editor works on (BAM, error-byte and directory editors):
// the path, the open handle, view mode, and the panel's descriptor, set up for
// a file of a DOS panel and put back afterwards. Every save goes through the
// write journal and ends with save_changes().
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "files/container_lock.h"
#include "files/undo_store.h"
#include "formats/disk_image.h"
#include "formats/disk_options.h"
#include "formats/image_file.h"
#include "formats/image_journal.h"
#include "formats/prompter.h"

namespace vellum::ui {
class TraceLog;
}

namespace vellum::editors {

enum class TargetKind {
    kBamEditor,
    kErrorEditor,
    kDirectoryEditor,
};

// Where the command was started, in plain values taken from the panel.
struct TargetRequest {
    TargetKind kind = TargetKind::kBamEditor;
    bool host_panel = false;
    // A DOS panel: the full path of the entry under the cursor, empty for a
    // directory or "..". A container panel: the container file's full path.
    std::string path;
    std::uint8_t container_type = 0;  // a container panel's own type
    ui::TraceLog* trace = nullptr;
};

class EditorTarget {
  public:
    // `image` is the panel's descriptor; the editor works on it directly.
    EditorTarget(files::FileTable& files, formats::DiskImage& image);
    // Closes the file; a descriptor set up for a DOS panel's file goes back.
    ~EditorTarget();
    EditorTarget(const EditorTarget&) = delete;
    EditorTarget& operator=(const EditorTarget&) = delete;

    const std::string& path() const { return path_; }
    bool read_only() const { return read_only_; }
    bool is_open() const { return handle_ >= 0; }
    int handle() const { return handle_; }
    formats::DiskImage& image() { return image_; }
    files::FileTable& files() { return files_; }
    // Reads and writes of the editor; writes are kept for save_changes().
    formats::ImageJournal& io() { return *journal_; }

    // Ends a save: flush, read back, compare. 0 done; 1 failed, the image
    // holds its bytes (and size) as before the save, and the caller shows
    // write_failed_text() with path().
    int save_changes();
    // Drops writes made since the last save (image bytes put back).
    void abandon_changes();
    // Each save is kept in `store` for undo as `what` ("BAM edited"): a copy
    // of the image is taken before the first write after a save.
    void keep_saves(files::UndoStore* store, std::string what);

    // Opens the file: "R+B", or "RB" in view mode. 0 done; 1 failed.
    int open(const std::string& path, bool view_only);
    // Works on an image already open elsewhere (tests, benchmarks); nothing is
    // closed afterwards.
    void attach(formats::ImageIo& io, const std::string& path, bool view_only);
    // Sets the descriptor up for a file of a DOS panel from a detection
    // result; the panel's own descriptor comes back in the destructor.
    void set_up_geometry(std::uint16_t detection);

  private:
    files::FileTable& files_;
    formats::DiskImage& image_;
    std::string path_;
    int handle_ = -1;
    files::ContainerLock lock_;
    bool read_only_ = false;
    std::optional<formats::DiskImage> saved_image_;
    std::unique_ptr<formats::FileImage> file_;
    std::unique_ptr<formats::ImageJournal> journal_;
    files::ChangeNote note_;
    files::KeptVersion kept_;
};

// True when the editors must not change the file: it lacks the owner write
// bit, or its file system is mounted read-only.
bool image_write_protected(const std::string& path, ui::TraceLog* trace);

// The opening steps shared by the three openers: the DOS panel's file checked
// and the descriptor set up, the kind checks of the editor, the file opened
// (view mode when it must not change). True when the editor may run; false
// when the command ends, its message shown through the prompter.
bool open_editor_target(const TargetRequest& request, formats::Prompter& prompter,
                        EditorTarget& target);

// The message of a failed save, shown with the path.
std::string write_failed_text();
// Lines for the prompter: the failed-save message and the path.
std::vector<std::string> write_failed_lines(const std::string& path);

// Why an editor refuses an image of this kind (the primed descriptor's type
// and header size, or the raw container code); empty when it may run.
std::string refused_kind_text(TargetKind kind, std::uint8_t type, std::uint8_t header_size);

// The BAM steps of the BAM and directory editors: a 40-track D64's DOS kind
// decided when nobody has yet, `read_bam`, and the counts compared with the
// bitmaps; bad counts ask the bad "Blocks free" question unless in view mode.
// False when the user ended the command there.
bool load_target_bam(EditorTarget& target, formats::SectorBuffer& buffer,
                     const formats::DiskOptions& options, formats::Prompter& prompter);
// The first two of those steps alone (the DOS kind, `read_bam`).
void read_target_bam(EditorTarget& target, formats::SectorBuffer& buffer,
                     const formats::DiskOptions& options, formats::Prompter& prompter);

}  // namespace vellum::editors
