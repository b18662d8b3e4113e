/*
 * Turns the message codes of the logic into the fixed second lines of the two dialogs, with a
 * catch-all line for any other code. The two tables are separate: code 2 is a range message on an
 * information message but a numeric error on a question.
 */
#include "store/showmess.h"

#include "store/seam.h"

const char* InfoLine(int code) {
    switch (code) {
    case 0:
        return "OK";
    case 1:
    case 4:
        return "Valid Data Required.";
    case 2:
        return "Tnput Data may be out of range.";
    case 3:
        return "Numeric Error.";
    case 5:
        return "Search for Valid Data First.";
    case 6:
        return "Zero Values are NOT Valid.";
    default:
        return "System Error.";
    }
}

const char* QuestionLine(int code) {
    switch (code) {
    case 0:
        return "Confirm Yes or No.";
    case 1:
        return "Valid Data Required.";
    case 2:
        return "Numeric Error.";
    case 3:
        return "Save As Invalid ?.";
    default:
        return "System Error.";
    }
}

std::string FileErrorText(int recordNo) {
    return "File Error:\n\rAt Record No: " + std::to_string(recordNo);
}

// The reason is dropped here; a seam with room for it overrides this.
void Seam::ShowFileError(int recordNo, const std::string&) {
    ShowErrorBox(FileErrorText(recordNo));
}
