#pragma once
// Reading and replacing only regular files. A FIFO blocks an open for reading
// until a writer comes and a read until it writes, a device can block or
// deliver bytes without end, and opening a device can act on it (a serial
// line's modem signals, a tape's rewind). So the type is looked at before the
// open, and a FIFO, device, socket or folder is refused without being opened;
// the open itself does not block (O_NONBLOCK) and the type is looked at again
// on the descriptor, so that a file swapped in between is refused as well.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

namespace platform {

// The reason given for a FIFO, a device or a socket.
inline constexpr const char kNotARegularFile[] = "Not a regular file";
// The reason given for a file larger than its reader takes (the system's own
// text for EFBIG).
inline constexpr const char kFileTooLarge[] = "File too large";

class RegularFile {
public:
    // Opens `path` for reading when it is a regular file (IsOpen), else
    // keeps why not (Error).
    explicit RegularFile(const std::filesystem::path& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Whether nothing of that name is there (the open failed with ENOENT).
    bool Missing() const;
    // Whether the last read refused the file for its size.
    bool TooLarge() const;
    // Why the open or the last read failed: kNotARegularFile for a FIFO,
    // device or socket, kFileTooLarge for a file above the read's limit, else
    // the system's text of the error ("Is a directory", "Permission
    // denied"). Empty while nothing failed.
    std::string Error() const;
    // The file's size when it was opened.
    uint64_t Size() const { return size_; }
    // Reads from the current position to the end of the file. A file whose
    // size is above `limit` is refused before anything is read, and one that
    // grew beyond it after its size was taken when the reading passes it:
    // false, no text, and TooLarge. False also on a read error (Error says
    // which).
    bool ReadAll(std::string& text, size_t limit = std::numeric_limits<size_t>::max() - 1);
    // Hands the descriptor to the caller, who closes it; the object is then
    // no longer open.
    int Release();

    // Why what is at `path` is no regular file to read or to replace: empty
    // when nothing or a regular file of that name is there (a link counts as
    // what it leads to), else the reason as Error gives it. Nothing is
    // opened.
    static std::string WhyNotRegular(const std::filesystem::path& path);
    // Why what is at `path` cannot be read as a file of at most `limit`
    // bytes, as far as its name and type tell without opening it: empty when
    // it can or when nothing of that name is there, else the reason as Error
    // gives it (a link loop's, a folder's, kFileTooLarge). Nothing is opened.
    static std::string WhyNotReadable(const std::filesystem::path& path, uint64_t limit);

private:
    int fd_ = -1;
    int error_ = 0;  // errno of the failure, kNotRegular, or 0
    uint64_t size_ = 0;
};

}  // namespace platform
