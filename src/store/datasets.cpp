#include "store/datasets.h"

#include "store/showmess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long long ScanRecords = 256; // records per read of a sequential scan

long long WholeRecords(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        return 0;
    }
    return st.st_size / RecordSize;
}

} // namespace

Database::Database(std::string folder, Seam& seam) : folder_(std::move(folder)), seam_(seam) {
    // A write past a file-size limit must fail with EFBIG and be reported, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
}

Database::~Database() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string Database::PathOf(const std::string& fileName) const {
    return folder_.empty() ? fileName : folder_ + "/" + fileName;
}

void Database::Fail(int error) {
    if (pendingError_ == 0) {
        pendingError_ = error != 0 ? error : EIO;
    }
}

void Database::CheckIo(int n) {
    const int error = pendingError_;
    pendingError_ = 0;
    IoOk = error == 0;
    if (!IoOk) {
        seam_.ShowErrorBox(FileErrorText(n));
    }
}

void Database::OpenDatabase() {
    const std::string path = PathOf(DatabaseFileName);
    auto tryOpen = [&path]() { return ::open(path.c_str(), O_RDWR | O_CLOEXEC); };
    int fd = tryOpen();
    if (fd < 0 && errno == ENOENT) {
        seam_.ShowCreatePrompt(*this);
        if (CreateDeclined) {
            return;
        }
        fd = tryOpen();
        if (fd < 0) {
            Fail(errno);
            CheckIo(0);
            return;
        }
    }
    if (fd < 0) {
        const int error = errno;
        seam_.ShowErrorBox("The database file " + path + " exists but cannot be opened: " +
                           std::strerror(error) + ".\nIt has been left as it is.");
        return;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        seam_.ShowErrorBox("The database file " + path +
                           " is not a regular file.\nIt has been left as it is.");
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        seam_.ShowErrorBox(
            "The database file " + path +
            " is in use by another Milebook.\nClose the other Milebook first; nothing has been "
            "changed.");
        return;
    }
    fd_ = fd;
    scanCount_ = 0;
    fileRecords_ = WholeRecords(fd_);
    ReadRecord(0, Header);
    Header.SetRecordCount(static_cast<uint16_t>(std::min<long long>(fileRecords_, MaxRecordCount)));
}

void Database::CloseDatabase() {
    if (fd_ < 0) {
        return;
    }
    WriteRecord(0, Header);
    if (::fdatasync(fd_) != 0) {
        Fail(errno);
    }
    if (::close(fd_) != 0) {
        Fail(errno);
    }
    fd_ = -1;
    scanCount_ = 0;
    CheckIo(0);
}

void Database::CreateDatabase() {
    const std::string path = PathOf(DatabaseFileName);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) {
        IoOk = false;
        seam_.ShowErrorBox("The database file " + path + " already exists; it has not been replaced.");
        return;
    }
    if (fd < 0) {
        Fail(errno);
    }
    CheckIo(0);
    if (!IoOk) {
        return;
    }
    Header = HeaderRecord::Defaults();
    const int openFd = fd_;
    fd_ = fd;
    WriteRecord(0, Header);
    if (::fdatasync(fd) != 0) {
        Fail(errno);
    }
    fd_ = openFd;
    if (::close(fd) != 0) {
        Fail(errno);
    }
    CheckIo(2);
    seam_.ShowInfo("New Database Created.", 0);
}

void Database::ReadRecord(int n, RecordBytes& buffer) {
    if (fd_ < 0 || n < 0) {
        Fail(fd_ < 0 ? EBADF : EINVAL);
    }
    CheckIo(n);
    if (fd_ >= 0 && n >= 0) {
        position_ = n;
        uint8_t data[RecordSize];
        const ssize_t got = ::pread(fd_, data, RecordSize, static_cast<off_t>(n) * RecordSize);
        if (got < 0) {
            Fail(errno);
        } else if (got == RecordSize) {
            std::memcpy(buffer.Data(), data, RecordSize);
            ++position_;
        }
        // A read at or behind the end (or of a partial last record) transfers nothing, silently.
    } else {
        Fail(fd_ < 0 ? EBADF : EINVAL);
    }
    CheckIo(n);
}

bool Database::TransferOut(int fd, const uint8_t* data, long long offset) {
    size_t done = 0;
    while (done < RecordSize) {
        const ssize_t put = ::pwrite(fd, data + done, RecordSize - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(errno);
            return false;
        }
        if (put == 0) {
            Fail(EIO);
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

void Database::WriteRecord(int n, const RecordBytes& buffer) {
    if (fd_ < 0 || n < 0) {
        Fail(fd_ < 0 ? EBADF : EINVAL);
    }
    CheckIo(n);
    if (fd_ >= 0 && n >= 0) {
        scanCount_ = 0;
        position_ = n;
        if (TransferOut(fd_, buffer.Data(), static_cast<long long>(n) * RecordSize)) {
            ++position_;
            fileRecords_ = std::max<long long>(fileRecords_, n + 1);
        }
    } else {
        Fail(fd_ < 0 ? EBADF : EINVAL);
    }
    CheckIo(n);
}

int Database::AppendRecord(const RecordBytes& buffer) {
    const int count = Header.RecordCount();
    if (count >= MaxRecordCount) {
        seam_.ShowErrorBox("The database is full: " + PathOf(DatabaseFileName) +
                           " holds 65535 records, the most it can hold.\nThe record has not been added.");
        return 0;
    }
    // Record 0 is the header: a damaged file shorter than one record still appends at record 1.
    const int n = std::max(count, 1);
    Header.SetRecordCount(static_cast<uint16_t>(n + 1));
    WriteRecord(n, buffer);
    if (!IoOk) {
        // Leave no partial record behind for the next append to build on.
        if (fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(n) * RecordSize) == 0) {
            fileRecords_ = n;
        }
        Header.SetRecordCount(static_cast<uint16_t>(count));
        return 0;
    }
    return n;
}

int Database::LastRecordNumber() const {
    return std::max(0, Header.RecordCount() - 1);
}

void Database::SeekRecord(int n) {
    position_ = std::max(n, 0);
    scanError_ = 0;
    if (fd_ >= 0) {
        fileRecords_ = WholeRecords(fd_);
    }
}

bool Database::AtEndOfFile() const {
    return fd_ < 0 || position_ >= fileRecords_;
}

bool Database::ReadNextRecord(RecordBytes& buffer) {
    if (fd_ < 0 || position_ >= fileRecords_) {
        return false;
    }
    if (position_ < scanFirst_ || position_ >= scanFirst_ + scanCount_) {
        scan_.resize(ScanRecords * RecordSize);
        const long long want = std::min(ScanRecords, fileRecords_ - position_);
        ssize_t got;
        do {
            got = ::pread(fd_, scan_.data(), static_cast<size_t>(want * RecordSize),
                          static_cast<off_t>(position_ * RecordSize));
        } while (got < 0 && errno == EINTR);
        if (got < RecordSize) {
            scanError_ = got < 0 ? errno : EIO;
            scanCount_ = 0;
            position_ = fileRecords_; // the scan ends here
            return false;
        }
        scanFirst_ = position_;
        scanCount_ = got / RecordSize;
    }
    std::memcpy(buffer.Data(), scan_.data() + (position_ - scanFirst_) * RecordSize, RecordSize);
    ++position_;
    return true;
}

void Database::ShowHelp() {
    const std::string chm = PathOf(HelpFileName);
    if (access(chm.c_str(), F_OK) != 0 && !helpFallback_.empty()) {
        seam_.OpenDocument(helpFallback_);
        return;
    }
    seam_.OpenDocument(chm);
}
