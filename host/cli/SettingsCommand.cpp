// `pyrewick settings`: the saved settings as text, and changes to them.
#include <cstdio>
#include <string>
#include <vector>

#include "host/addon/SettingsDirectory.h"
#include "host/cli/CommandLine.h"
#include "host/cli/Commands.h"
#include "host/report/CommandError.h"
#include "host/settings/SettingsStore.h"
#include "host/settings/SettingsText.h"

namespace {

// Must be a name that FindCommand knows, since RunSettingsCommand dereferences its result; the
// same text goes with this command's warnings and errors.
constexpr const char* kCommand = "settings";

int Fail(const std::string& message, int status) {
    return host::Fail(kCommand, message, status);
}

int Show(const std::string& directory) {
    std::string warning;
    const host::Settings settings = host::ReadSavedSettings(directory, &warning);
    if (!warning.empty()) host::Warn(kCommand, warning);
    std::fputs(host::FormatSettingsText(settings).c_str(), stdout);
    // fputs may leave the text in stdio's buffer, so it is the flush that shows whether it could
    // be written, for instance to a full disk. Without it the command could report success for
    // output that was lost.
    return std::fflush(stdout) == 0
               ? host::kExitDone
               : Fail("cannot write the settings to standard output", host::kExitFailure);
}

int Export(const std::string& directory, const std::string& path, bool overwrite) {
    std::string warning;
    const host::Settings settings = host::ReadSavedSettings(directory, &warning);
    // A warning does not stop the export: the settings that ReadSavedSettings returned are still
    // written out.
    if (!warning.empty()) host::Warn(kCommand, warning);
    std::string error;
    if (!host::WriteFileBeside(path, host::FormatSettingsText(settings), overwrite, std::nullopt, &error))
        return Fail(error, host::kExitFailure);
    return host::kExitDone;
}

// Changes the saved settings with `change`; a refusal of the input is bad
// input, one because of the directory's state (a live command holds it, a
// linked file) a failure.
template <typename Change>
int ChangeSaved(const std::string& directory, const Change& change) {
    // Stays false when ChangeSavedSettings fails without calling the lambda, or after `change` has
    // accepted the input, so those failures exit with kExitFailure. Only a false from `change`
    // itself leads to kExitUsage.
    bool badInput = false;
    std::string error;
    const bool changed = host::ChangeSavedSettings(
        directory,
        [&](host::Settings* settings, std::string* why) {
            badInput = !change(settings, why);
            return !badInput;
        },
        &error);
    return changed ? host::kExitDone : Fail(error, badInput ? host::kExitUsage : host::kExitFailure);
}

int RunAction(const std::vector<std::string>& words, const std::string& directory, bool overwrite) {
    const std::string action = words.empty() ? "" : words[0];
    // Words after the action: `set A=1 B=2` gives three words and two operands. The empty case is
    // kept apart because size() - 1 would wrap round.
    const size_t operands = words.empty() ? 0 : words.size() - 1;
    if (action.empty()) return Show(directory);
    if (action == "set" && operands > 0)
        return ChangeSaved(directory, [&](host::Settings* settings, std::string* error) {
            // Starts past the action word. The settings are applied in the order given, and the
            // first one refused makes the whole change return false, even if earlier ones were
            // accepted.
            for (size_t i = 1; i < words.size(); ++i)
                if (!host::ApplySetting(words[i], settings, error)) return false;
            return true;
        });
    if (action == "reset" && operands == 0)
        return ChangeSaved(directory, [](host::Settings* settings, std::string*) {
            *settings = host::DefaultSettings();
            return true;
        });
    if (action == "import" && operands == 1)
        return ChangeSaved(directory, [&](host::Settings* settings, std::string* error) {
            return host::ApplySettingsFile(words[1], settings, error);
        });
    if (action == "export" && operands == 1) return Export(directory, words[1], overwrite);
    // A known action gets here only with the wrong number of operands: `import a b` has two, fails
    // the test for one above, and is told that it takes one FILE.
    if (action == "set" || action == "reset" || action == "import" || action == "export")
        return Fail("'" + action + "' takes " +
                        (action == "set"     ? "KEY=VALUE ..."
                         : action == "reset" ? "nothing more"
                                             : "one FILE") +
                        " (see pyrewick settings --help)",
                    host::kExitUsage);
    return Fail("unknown action '" + action + "' (see pyrewick settings --help)", host::kExitUsage);
}

}  // namespace

int RunSettingsCommand(int argc, char** argv) {
    host::CommandLine line;
    // A status from Parse ends the command before a directory is chosen or any setting is read.
    if (auto status = line.Parse(*host::FindCommand(kCommand), argc, argv)) return *status;
    std::string directory = line.Text(host::OptionId::SettingsDir);
    if (directory.empty()) {
        std::string error;
        directory = host::DefaultSettingsDirectory(&error);
        if (directory.empty()) return Fail(error, host::kExitUsage);
    }
    return RunAction(line.Words(), directory, line.Has(host::OptionId::Yes));
}
