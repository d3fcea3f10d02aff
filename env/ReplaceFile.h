// Writing a photo file whole or not at all: the new bytes go to a temporary
// file beside the photo and take the photo's name only once they are complete
// and on disk, so that a failed or cut-off write leaves the file that was there
// as it was.
//
// Photo folders may be shared with other users, and cards come from anywhere:
// the temporary is made exclusively under a name nobody can guess
// ("<photo's name>.lumtmp-" and six random characters), never through a link,
// and is written through its own descriptor. A killed write leaves it behind;
// env/Leftovers.h knows the name and removes it at the next start.
//
// A write that fails leaves its cause as the thread's last error where the
// user can mend it (ERROR_DISK_FULL, ERROR_WRITE_PROTECT, ERROR_ACCESS_DENIED,
// ...), else ERROR_SUCCESS: never a cause that was not the one.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class TImage;
class TStream;
class TStreamFile;

namespace lum {

// What follows the photo's name in the name of every temporary beside it.
inline constexpr std::string_view kTemporaryMark = ".lumtmp-";

class ReplacementFile {
public:
    // Makes the temporary beside `target`; IsOpen says whether it was made.
    // A `target` that is a link is written where it leads, unless another
    // user put it into a folder open to all with the sticky bit: such a link
    // is never followed (the system's own rule for opening it).
    explicit ReplacementFile(std::string target);
    // A temporary never committed is removed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    // The temporary's path. Writers go through the descriptor (or Stream):
    // in a folder others may write to, the name may lead elsewhere by then.
    const std::string& Path() const { return m_path; }
    const std::string& Target() const { return m_target; }
    // A stream writing through the temporary's descriptor (failing every
    // write when the temporary was not made).
    TStream& Stream();
    // The whole of `source` into the temporary, read by its descriptor.
    bool CopyFrom(const char* source);

    // The temporary takes the target's permissions, and its owner and group as
    // far as the user may give them (a new file: the permissions the user's
    // umask gives), is flushed to disk and renamed over the target. On any
    // failure (the temporary no longer the file made here among them) it is
    // removed, the target is left as it was, and false comes back.
    bool Commit();
    // The same for a new file: the temporary takes the target's name only
    // while nothing (not even a link) has it.
    bool CommitNew();
    // Removes the temporary now.
    void Discard();

private:
    bool Publish(bool replace);

    std::string m_target;
    std::string m_path;
    int m_fd { -1 };
    std::unique_ptr<TStreamFile> m_stream;
};

// Encodes the picture by `writer`'s codec and settings (null: the codec the
// target's extension names) into a temporary that then replaces `target`.
bool ReplaceWithPicture(const std::string& target, TImage& picture, const TImage* writer = nullptr);

// The permissions a new file of the user gets (0666 under the umask).
unsigned NewFileMode();

// The cause of a failed write (an errno value) as the thread's last error, for
// the user's message (WriteFailureCause below); another cause leaves
// ERROR_SUCCESS, rather than a wrong one.
void NoteWriteFailure(int error);
// The cause of a failed write (an errno value) as a system error the user can
// mend: ERROR_DISK_FULL, ERROR_WRITE_PROTECT, ERROR_ACCESS_DENIED, ...; 0 for
// any other cause, rather than a wrong one.
unsigned WriteFailureCause(int error);

} // namespace lum
