// What reading a program's command line decided: to run, or to end at once with text for
// standard output (--help, --version) or for standard error (a usage error, told in the GNU way
// with a pointer to --help, exit status 2) and an exit status. The programs' parsers build on it.
#pragma once

#include <string>

class CommandLineVerdict {
public:
    static constexpr int kUsageError = 2;

    // False when the program ends at once, printing Output and Errors, with ExitStatus.
    bool ShouldRun() const { return fRun; }
    int ExitStatus() const { return fExitStatus; }
    const std::string& Output() const { return fOutput; }
    const std::string& Errors() const { return fErrors; }

protected:
    explicit CommandLineVerdict(const char* program) : fProgram(program) {}

    // Ends with this text on standard output and status 0.
    void Answer(const std::string& output) {
        fOutput = output;
        fRun = false;
    }
    // Ends with a usage error.
    void Refuse(const std::string& message) {
        Stop(fProgram + ": " + message + "\nTry '" + fProgram + " --help' for more information.\n",
             kUsageError);
    }
    // Ends with errors on standard error and status.
    void Stop(const std::string& errors, int status) {
        fErrors = errors;
        fExitStatus = status;
        fRun = false;
    }
    const std::string& Program() const { return fProgram; }

private:
    std::string fProgram;
    bool fRun = true;
    int fExitStatus = 0;
    std::string fOutput;
    std::string fErrors;
};
