// milebook-cli note: sets or clears one note line of a record, as the browser does.
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/typedvalues.h"
#include "store/datasets.h"

#include <memory>
#include <string>

namespace {

// Replaces one note line of a record with the typed text. NoteToStore first converts the text to
// its stored form, and a text it refuses ends the command before ChangeRecord is called. The
// callback then puts the converted text into the chosen line and leaves the other lines alone.
struct NoteArgs {
    std::string number;
    int line = 0;
    std::string text;
};

} // namespace

void RegisterNote(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<NoteArgs>();
    CLI::App* command =
        AddCommand(app, ctx, "note N LINE TEXT",
                   {"set note line LINE (1 to 3) of record N; an empty TEXT clears it"}, [&ctx, args] {
                       std::string stored;
                       std::string error;
                       if (!NoteToStore(args->text, stored, error)) {
                           return Fail(error);
                       }
                       return ChangeRecord(ctx, args->number, [args, stored](TripRecord& record) {
                           record.SetNote(args->line, stored);
                           return true;
                       });
                   });
    AddRecordNumber(command, args->number);
    // The option is required and limited to 1 to 3, so the default of 0 in NoteArgs does not reach
    // SetNote.
    command->add_option("LINE", args->line, "note line, 1 to 3")->required()->check(CLI::Range(1, 3));
    command->add_option("TEXT", args->text, "the note; empty clears the line")->required();
}
