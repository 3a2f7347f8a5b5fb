// Runs build/helvox as a child process for the end-to-end tests: an answers
// file on standard input, the test's own environment (DAT, CAM, TEMP, HOME),
// command-line entries, and standard output, standard error and the exit
// status collected.
//
// The fixtures of tests/data/e2e are copied into a fresh directory of fixed
// name length under /tmp, so that message lines that name a fixture wrap at
// the same column on every machine; transcripts show that directory as
// "<DATA>".
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace hv::e2e {

struct Result {
    int status = -1; // exit status, -1 when the child did not exit normally
    std::string out; // standard output with the data directory shown as <DATA>
    std::string err;
    bool stopped = false; // stopped by the runner once its marker showed
};

// A line that the program writes after the last question, before the
// reconstruction: runs that only need the dialogue and the reading of the
// observations stop there.
inline const std::string kAfterDialogue = " After MkTimes IYRBV";
// The start of the first iteration pass: runs that look only at what comes
// before the reconstruction stop there.
inline const std::string kIterationsStart = "%HLVX2020-I-Info, Iteration 0";
// The first line of the output stage: runs that look at the reconstruction
// alone stop there.
inline const std::string kProductsStart = " Before the first Extractdn";

// One question of the dialogue as it appears in standard output.
struct Prompt {
    std::string question; // the question text, blanks around it removed
    std::string dflt;     // the default offered between "< " and " >"
};

class Helvox {
  public:
    Helvox();  // copies the fixtures
    ~Helvox(); // removes the copy
    Helvox(const Helvox&) = delete;
    Helvox& operator=(const Helvox&) = delete;

    const std::string& data() const { return data_; }

    // Environment variables for the child besides PATH (DAT, CAM, TEMP and
    // HOME are never inherited; TEMP and HOME default to a scratch directory).
    // A second call for a name replaces its value; "<DATA>" in VALUE stands
    // for the data directory.
    void setenv(const std::string& name, const std::string& value);
    // Command-line arguments; "<DATA>" in them stands for the data directory.
    void args(std::vector<std::string> a) { args_ = std::move(a); }
    // Files of the child cannot grow beyond BYTES (0: no limit): its writes
    // then fail as on a full disk.
    void limit_file_size(long bytes) { file_size_limit_ = bytes; }

    // Runs with ANSWERS, one line each, followed by empty lines. With
    // STOP_AFTER the child is stopped once its output holds that text (the
    // output may run on a little past it).
    Result run(const std::vector<std::string>& answers, const std::string& stop_after = "") const;

    // The working directory of the child (also TEMP and HOME).
    const std::string& scratch() const { return scratch_; }

    // Answers that give each (question, answer) pair's answer to the first
    // question after the previous pair's that contains the question text;
    // every other question gets an empty line. Found by running the program,
    // since an answer changes which questions follow.
    std::vector<std::string>
    answers_for(const std::vector<std::pair<std::string, std::string>>& keyed) const;

    // Runs with the answers of answers_for.
    // Unless told otherwise the run stops where the first pass starts: most
    // tests look at the dialogue and the reading of the observations.
    Result run_keyed(const std::vector<std::pair<std::string, std::string>>& keyed,
                     const std::string& stop_after = kIterationsStart) const {
        return run(answers_for(keyed), stop_after);
    }

  private:
    std::string root_;    // the temporary directory
    std::string data_;    // its copy of the fixtures
    std::string scratch_; // TEMP and HOME
    std::vector<std::pair<std::string, std::string>> env_;
    std::vector<std::string> args_;
    long file_size_limit_ = 0;
};

// The questions in OUT in the order asked.
std::vector<Prompt> prompts(const std::string& out);

// OUT with every prompt on a line of its own (prompts end without an
// end-of-line, so the next output would continue their line).
std::string split_prompts(const std::string& out);

// Text of the file at PATH.
std::string slurp(const std::string& path);

} // namespace hv::e2e
