// The child-process runner of the end-to-end tests.
#include "helvox_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The parent's environment, read directly so that `run` can pass it on to the child with the
// tests' own variables swapped in.
extern char** environ;

namespace hv::e2e {

namespace fs = std::filesystem;

namespace {

// Variables the tests set themselves; the rest of the environment is passed on.
bool owned(const std::string& entry) {
    // Each prefix carries its "=" so only that exact name matches; "dat=" is checked separately
    // from "DAT=" because the match is case-sensitive.
    for (const char* name : {"DAT=", "CAM=", "TEMP=", "HOME=", "TUB=", "dat="})
        if (entry.rfind(name, 0) == 0) return true;
    return false;
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
    // An empty FROM would be found at every position and the loop would never end.
    if (from.empty()) return;
    // The search resumes after the inserted text, so a TO that contains FROM, such as a path
    // inside a path, is not replaced again.
    for (auto p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

// A prompt in OUT: the question runs from START (after an end-of-line or the
// previous prompt) to "< ", the default from there to " >"; END is the
// position after the ">".
struct Found {
    std::size_t start, lt, end;
};

// Prompts end with "< default >"; neither "<" nor ">" nor an end-of-line lies
// inside.
std::vector<Found> find_prompts(const std::string& out) {
    std::vector<Found> found;
    std::size_t start = 0;
    for (std::size_t p = 0; p < out.size(); ++p) {
        const char c = out[p];
        if (c == '\n') {
            start = p + 1;
        } else if (c == '<') {
            const auto q = out.find_first_of("<>\n", p + 1);
            // A real prompt needs "< " and then " >" before the next "<", ">" or end-of-line, with
            // at least one character between them: "< 18 >" passes, while "<  >" and a "<" that
            // reaches the end of its line do not.
            if (out.compare(p, 2, "< ") == 0 && q != std::string::npos && q >= p + 4 &&
                out[q] == '>' && out[q - 1] == ' ') {
                found.push_back({start, p, q + 1});
                // Jumping to the ">" keeps it from being seen again as a lone ">".
                p = q;
            }
            // Whether or not a prompt was found, the next question starts after this character.
            start = p + 1;
        } else if (c == '>') {
            start = p + 1;
        }
    }
    return found;
}

std::string trim(const std::string& s) {
    // Only spaces are trimmed; a string of spaces alone gives "".
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

} // namespace

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Helvox::Helvox() {
    // mkdtemp fills in the X's, so each Helvox object gets its own copy of the fixtures and
    // parallel tests do not share files.
    char name[] = "/tmp/hve2e_XXXXXX";
    if (mkdtemp(name) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary directory";
        return;
    }
    root_ = name;
    // The data directory is the fixture copy itself, so "<DATA>" in variables and arguments
    // resolves into it.
    data_ = root_;
    scratch_ = root_ + "/scratch";
    fs::copy(fs::path(HELVOX_TEST_DATA) / "e2e", root_, fs::copy_options::recursive);
    fs::create_directory(scratch_);
}

Helvox::~Helvox() {
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
}

// A name that is set again keeps its place and takes the new value; "<DATA>" is expanded now
// rather than at run time.
void Helvox::setenv(const std::string& name, const std::string& value) {
    std::string v = value;
    replace_all(v, "<DATA>", data_);
    for (auto& [n, old] : env_)
        if (n == name) {
            old = v;
            return;
        }
    env_.emplace_back(name, v);
}

Result Helvox::run(const std::vector<std::string>& answers, const std::string& stop_after) const {
    Result result;
    const std::string in_name = scratch_ + "/answers.txt";
    const std::string out_name = scratch_ + "/stdout.txt";
    const std::string err_name = scratch_ + "/stderr.txt";
    {
        std::ofstream in(in_name);
        for (const auto& a : answers) in << a << '\n';
        // The 400 extra empty lines let every question after the given answers take its default.
        for (int i = 0; i < 400; ++i) in << '\n';
    }

    std::vector<std::string> env_storage;
    for (char** e = environ; *e != nullptr; ++e)
        if (!owned(*e)) env_storage.emplace_back(*e);
    env_storage.push_back("TEMP=" + scratch_);
    env_storage.push_back("HOME=" + scratch_);
    // The test's own variables come last, after the scratch TEMP and HOME.
    for (const auto& [name, value] : env_) env_storage.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env_storage) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> arg_storage{HELVOX_BINARY};
    for (auto a : args_) {
        replace_all(a, "<DATA>", data_);
        arg_storage.push_back(a);
    }
    std::vector<char*> argv;
    for (auto& a : arg_storage) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The output of an earlier run must not be mistaken for this one's.
    std::ofstream(out_name, std::ios::trunc).close();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(in_name.c_str(), O_RDONLY);
        const int out = open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // If the redirections or the change of directory fail, the child exits with 127 before the
        // program starts.
        if (in < 0 || out < 0 || err < 0 || chdir(scratch_.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (file_size_limit_ > 0) {
            // EFBIG from the write instead of the signal, as a full disk gives ENOSPC.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(file_size_limit_), rlim_t(file_size_limit_)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int wstatus = 0;
    if (stop_after.empty()) {
        // Without a marker, the call blocks until the program exits.
        waitpid(pid, &wstatus, 0);
    } else {
        // Watch the output; once the marker shows, the rest of the run is of
        // no interest and the child is stopped.
        for (;;) {
            // The output file is polled every 5 ms, and a child that exits on its own ends the
            // loop with stopped left false.
            if (waitpid(pid, &wstatus, WNOHANG) == pid) break;
            if (slurp(out_name).find(stop_after) != std::string::npos) {
                kill(pid, SIGKILL);
                waitpid(pid, &wstatus, 0);
                result.stopped = true;
                break;
            }
            usleep(5000);
        }
    }
    // A child killed at the marker, or by any other signal, gets status -1.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.out = slurp(out_name);
    result.err = slurp(err_name);
    // The temporary root is written back as "<DATA>", so the output does not depend on the name
    // mkdtemp chose.
    replace_all(result.out, root_, "<DATA>");
    replace_all(result.err, root_, "<DATA>");
    return result;
}

std::vector<std::string>
Helvox::answers_for(const std::vector<std::pair<std::string, std::string>>& keyed) const {
    std::vector<std::string> answers;
    std::size_t after = 0; // index of the first question the next pair may match
    for (const auto& [question, answer] : keyed) {
        // Every question comes before the time grids are reported.
        const auto asked = prompts(run(answers, kAfterDialogue).out);
        std::size_t j = after;
        while (j < asked.size() && asked[j].question.find(question) == std::string::npos) ++j;
        if (j == asked.size()) {
            ADD_FAILURE() << "question \"" << question << "\" is not asked";
            return answers;
        }
        if (answers.size() <= j) answers.resize(j + 1);
        answers[j] = answer;
        after = j + 1;
    }
    return answers;
}

std::vector<Prompt> prompts(const std::string& out) {
    std::vector<Prompt> list;
    for (const auto& f : find_prompts(out))
        list.push_back({trim(out.substr(f.start, f.lt - f.start)),
                        trim(out.substr(f.lt + 2, f.end - 2 - (f.lt + 2)))});
    return list;
}

std::string split_prompts(const std::string& out) {
    std::string s;
    std::size_t last = 0;
    for (const auto& f : find_prompts(out)) {
        const auto end = f.end;
        s.append(out, last, end - last);
        // A line break is added only where the prompt's own line does not already end.
        if (end < out.size() && out[end] != '\n') s += '\n';
        last = end;
    }
    s.append(out, last, std::string::npos);
    return s;
}

} // namespace hv::e2e
