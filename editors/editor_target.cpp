/*
 * Opens a disk image file for one of the disk editors and keeps its changes reversible until
 * saved. open_editor_target checks the container kind, sets up geometry for host-panel files and
 * opens the file, falling back to view-only when the lock or a writable open fails. EditorTarget
 * wraps the file in an ImageJournal whose commit or rollback decides what reaches it, and it can
 * keep a copy in an undo store before the first change. The destructor undoes uncommitted writes,
 * frees the file and lock, and restores the descriptor that set_up_geometry replaced.
 */
#include "editors/editor_target.h"

#include <sys/statvfs.h>

#include "formats/bam.h"
#include "formats/container_type.h"
#include "formats/disk_messages.h"
#include "ui/trace_log.h"

namespace vellum::editors {

namespace {

constexpr char kM = formats::kMarkup;

std::string centred(const char* text) {
    return std::string(1, kM) + "C" + text;
}

struct KindTexts {
    const char* d2m;
    const char* unsupported;
    const char* invalid;
};

// The directory editor, like any kind the switch does not return for, gets the texts after the
// switch.
KindTexts texts_of(TargetKind kind) {
    switch (kind) {
        case TargetKind::kBamEditor:
            return {"BAM Edit not supported on D2M images.",
                    "BAM Editor only works on supported images.",
                    "This file is not a valid DISK image."};
        case TargetKind::kErrorEditor:
            return {"Error Edit not yet supported on D2M images.",
                    "Error Editor only works on supported disk images.",
                    "This file is not a valid DISK image."};
        case TargetKind::kDirectoryEditor:
            break;
    }
    return {"Directory Edit is not supported for D2M images yet.",
            "Directory Editor only works on disk images.", "This file is not a valid disk image!"};
}

// The disk kinds whose failed detection is worth a message.
bool is_disk_kind(std::uint8_t code) {
    // D2M is listed here even though it is refused later, so a D2M that fails detection still gets
    // the invalid-image message.
    return code == formats::kContainerD64 || code == formats::kContainerX64 ||
           code == formats::kContainerD71 || code == formats::kContainerD81 ||
           code == formats::kContainerD2m;
}

void say(formats::Prompter& prompter, std::vector<std::string> lines) {
    prompter.message("", lines);
}

}  // namespace

EditorTarget::EditorTarget(files::FileTable& files, formats::DiskImage& image)
    : files_(files), image_(image) {}

// Order matters here: the journal rolls back and goes before the FileImage it writes through, the
// FileImage goes before its handle is closed, and the image descriptor is restored last.
EditorTarget::~EditorTarget() {
    // Writes never confirmed by a save do not stay.
    if (journal_ && !journal_->empty()) {
        journal_->rollback();
    }
    journal_.reset();
    file_.reset();
    if (handle_ >= 0) {
        files_.close_file(handle_);
    }
    lock_.release();
    if (saved_image_) {
        image_ = *saved_image_;
    }
}

// Three outcomes: a failed lock opens "RB"; a failed "R+B" open retries "RB" and marks the target
// read-only; only a failure of the read open returns 1.
int EditorTarget::open(const std::string& path, bool view_only) {
    path_ = path;
    read_only_ = view_only;
    // Changes are made under the container lock; a file another program is
    // changing, or one without its write bit, is opened for viewing only.
    if (!view_only && lock_.acquire(path) != 0) {
        view_only = true;
        read_only_ = true;
    }
    handle_ = files_.open_file(path.c_str(), view_only ? "RB" : "R+B");
    if (handle_ < 0 && !view_only) {
        read_only_ = true;
        handle_ = files_.open_file(path.c_str(), "RB");
    }
    if (handle_ < 0) {
        return 1;
    }
    file_ = std::make_unique<formats::FileImage>(files_, handle_, !read_only_);
    journal_ = std::make_unique<formats::ImageJournal>(*file_);
    // A copy is kept only when keep_saves named a store and the lock is held, so a target opened
    // view-only never keeps one.
    journal_->before_first_change([this]() {
        if (note_.store != nullptr && lock_.held()) {
            kept_ = note_.store->keep_copy(lock_, note_);
        }
    });
    return 0;
}

int EditorTarget::save_changes() {
    const int result = journal_->commit();
    if (result == 0 && kept_.active()) {
        kept_.record_now();
    }
    // kept_ is cleared whether or not the commit worked; it is recorded only on a result of 0.
    kept_ = files::KeptVersion();
    return result;
}

void EditorTarget::abandon_changes() {
    journal_->rollback();
    kept_ = files::KeptVersion();
}

void EditorTarget::keep_saves(files::UndoStore* store, std::string what) {
    note_ = files::ChangeNote{store, std::move(what)};
}

// Uses an existing ImageIo with no file handle and no lock; a non-writable io also makes the
// target read-only.
void EditorTarget::attach(formats::ImageIo& io, const std::string& path, bool view_only) {
    path_ = path;
    read_only_ = view_only || !io.writable();
    journal_ = std::make_unique<formats::ImageJournal>(io);
}

void EditorTarget::set_up_geometry(std::uint16_t detection) {
    // The descriptor is saved only the first time, so after repeated calls the destructor still
    // brings back the original.
    if (!saved_image_) {
        saved_image_ = image_;
    }
    formats::DiskImage fresh;
    formats::prime_image_descriptor(fresh, detection);
    formats::set_image_geometry(fresh, fresh.type);
    image_ = fresh;
}

bool image_write_protected(const std::string& path, ui::TraceLog* trace) {
    if (trace != nullptr) {
        trace->trace_line(-1, "Checking write-protect status on drive", "Misc");
    }
    std::uint16_t attributes = 0;
    // A read-only attribute is enough. Otherwise the file system is asked whether it is mounted
    // read-only, and a failed statvfs counts as not protected.
    if (files::get_file_attributes(path.c_str(), attributes) == 0 &&
        (attributes & files::kAttrReadOnly) != 0) {
        return true;
    }
    struct statvfs vfs {};
    return ::statvfs(path.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
}

// An empty string means the kind is accepted. D2M is checked first, then unsupported kinds, then
// X64 for the error editor; a D64 with a non-zero header size counts as X64.
std::string refused_kind_text(TargetKind kind, std::uint8_t type, std::uint8_t header_size) {
    const KindTexts texts = texts_of(kind);
    if (type == formats::kContainerD2m) {
        return centred(texts.d2m);
    }
    const bool supported = type == formats::kContainerD64 || type == formats::kContainerX64 ||
                           type == formats::kContainerD71 || type == formats::kContainerD81;
    if (!supported) {
        return centred(texts.unsupported);
    }
    const bool x64 =
        type == formats::kContainerX64 || (type == formats::kContainerD64 && header_size != 0);
    if (kind == TargetKind::kErrorEditor && x64) {
        return centred("X64's have no error bytes to edit.");
    }
    return {};
}

bool open_editor_target(const TargetRequest& request, formats::Prompter& prompter,
                        EditorTarget& target) {
    std::uint8_t type = request.container_type;
    std::uint8_t header_size = target.image().header_size;
    formats::Detection detection;
    // For a host-panel file, detection replaces the request's type and header size: 64 for X64,
    // otherwise 0. A non-standard size only warns.
    if (request.host_panel) {
        if (request.path.empty()) {
            return false;
        }
        detection = formats::detect_container(target.files(), request.path.c_str());
        if (detection.type() == formats::kContainerNone) {
            return false;
        }
        if (detection.error != formats::DetectError::kNone) {
            if (is_disk_kind(detection.type())) {
                say(prompter, {centred(texts_of(request.kind).invalid)});
            }
            return false;
        }
        if (detection.has(formats::kDetectNonStandardSize)) {
            say(prompter, formats::kNonStandardImageText);
        }
        type = detection.type();
        header_size = type == formats::kContainerX64 ? 64 : 0;
    }
    const std::string refused = refused_kind_text(request.kind, type, header_size);
    if (!refused.empty()) {
        say(prompter, {refused});
        return false;
    }
    // Geometry is set only after the refusal checks, so a refused file leaves the image descriptor
    // untouched.
    if (request.host_panel) {
        target.set_up_geometry(detection.value);
    }
    const bool protect = image_write_protected(request.path, request.trace);
    if (target.open(request.path, protect) != 0) {
        say(prompter, {centred("Can't open this file to edit..."), request.path});
        return false;
    }
    return true;
}

std::string write_failed_text() {
    return centred("Can't write to the image file!");
}

std::vector<std::string> write_failed_lines(const std::string& path) {
    return {write_failed_text(), path};
}

void read_target_bam(EditorTarget& target, formats::SectorBuffer& buffer,
                     const formats::DiskOptions& options, formats::Prompter& prompter) {
    formats::DiskImage& image = target.image();
    // The extended DOS kind of a D64 is decided once. It defaults to kSpeedDos, and only a
    // 40-track image reads sector 0 of the directory track to detect it.
    if (image.type == formats::kContainerD64 && !image.dos_kind_decided) {
        image.extended_dos_kind = formats::kSpeedDos;
        if (image.tracks == 40) {
            formats::read_sector(target.io(), image, buffer, image.directory_track, 0);
            image.extended_dos_kind =
                formats::detect_extended_dos(image, buffer.data, options, prompter).kind;
        }
        image.dos_kind_decided = true;
    }
    formats::read_bam(target.io(), image, options);
}

bool load_target_bam(EditorTarget& target, formats::SectorBuffer& buffer,
                     const formats::DiskOptions& options, formats::Prompter& prompter) {
    formats::DiskImage& image = target.image();
    read_target_bam(target, buffer, options, prompter);
    // Bad counts on a read-only target pass without a question; on a writable one, any answer but
    // Yes stops the load.
    if (formats::check_bam_counts(image, false, options) != 0 && !target.read_only()) {
        formats::QuestionRequest question;
        question.title = " Warning ";
        question.lines = formats::kBadBlocksFreeText;
        if (prompter.ask_question(question) != formats::QuestionAnswer::kYes) {
            return false;
        }
    }
    return true;
}

}  // namespace vellum::editors
