#pragma once

#include "store/records.h"
#include "store/seam.h"

#include <string>
#include <vector>

inline constexpr const char* DatabaseFileName = "Milebook.dbf";
inline constexpr const char* HelpFileName = "Tankguide.chm";

// The access layer: the one owner of the open database file, the in-memory header, the shared record
// buffer and the flags. Made once by main() (tests make their own) and handed to every window.
// Every failure of a positioning, transfer, create or close is reported by CheckIo through the seam.
class Database {
public:
    Database(std::string folder, Seam& seam);
    ~Database(); // releases the file without writing: only CloseDatabase writes record 0
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    HeaderRecord Header;     // record 0; Header.RecordCount() is the record count while the file is open
    TripRecord RecordBuffer; // the shared record buffer
    bool IoOk = true;
    bool CreateDeclined = false;
    bool ChangedFlag = false;

    // Opens Milebook.dbf, offering to create it when it does not exist. A file that exists but cannot be
    // opened (no permission, not a file, in use by another Milebook) is reported and left alone.
    void OpenDatabase();
    // Writes Header as record 0 and closes the file. Does nothing when the file is not open.
    void CloseDatabase();
    // Creates a new database holding the default header and leaves it closed. Never replaces a file.
    void CreateDatabase();
    void ReadRecord(int n, RecordBytes& buffer);
    void WriteRecord(int n, const RecordBytes& buffer);
    // The new record's number, or 0 when nothing was appended (the file is full, or the write failed and
    // was reported; the file is then as it was).
    int AppendRecord(const RecordBytes& buffer);
    int LastRecordNumber() const;
    void CheckIo(int n);

    // Sequential scan from record n to the end of the file, through a read buffer; no error reports.
    void SeekRecord(int n);
    // False when nothing was read: at the end, or after a read failure (ScanError() then tells which;
    // the scan is then at its end).
    bool ReadNextRecord(RecordBytes& buffer);
    bool AtEndOfFile() const;
    int ScanError() const { return scanError_; }

    void ShowHelp();

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Folder() const { return folder_; }
    std::string PathOf(const std::string& fileName) const;
    Seam& Ui() { return seam_; }
    // Opened by ShowHelp when the folder holds no Tankguide.chm (our own help page).
    void SetHelpFallback(std::string path) { helpFallback_ = std::move(path); }

private:
    void Fail(int error);
    bool TransferOut(int fd, const uint8_t* data, long long offset);

    std::string folder_;
    Seam& seam_;
    std::string helpFallback_;
    int fd_ = -1;
    int pendingError_ = 0;
    long long position_ = 0;    // record number of the next sequential transfer
    long long fileRecords_ = 0; // whole records in the file
    std::vector<uint8_t> scan_;
    long long scanFirst_ = 0;
    long long scanCount_ = 0;
    int scanError_ = 0;
};
