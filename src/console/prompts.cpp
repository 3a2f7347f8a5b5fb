// The prompt routines: prompt-line layout, "$" modifiers, answer checks and
// the re-asking rules of askyn, aski4, askr4, askr8, askwhat and askchar.
#include "console/prompts.h"

#include "util/paths.h"
#include "util/say.h"
#include "util/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <limits>
#include <type_traits>
#include <vector>

namespace hv::console {

namespace {
// Every question, answer and default is cut to one of these widths, so text past the width is
// dropped before it is shown or checked.
constexpr std::size_t kCharBuffer = 64;   // askchar: question, default and answer
constexpr std::size_t kNumberBuffer = 18; // numeric answers and their default
constexpr std::size_t kYesNoBuffer = 80;  // askyn question
constexpr std::size_t kWhatOptions = 60;  // askwhat option list
constexpr std::size_t kWhatAnswer = 18;   // askwhat default and answer
// The stop value used when a ranged question gives no third number; an answer equal to the stop
// value passes the range check.
constexpr double kStopDefault = -999.0;

// Null means answers come from std::cin; set_console_in changes it.
std::istream* g_in = nullptr;

// substr clamps the count, so a string shorter than N comes back whole.
std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }

// One answer line: the pending prompt is flushed first; a trailing "\r" (a
// file written on another system) is not part of the answer.
bool read_answer(std::string& line, std::size_t width) {
    // The prompt has no end-of-line, so without the flush it might not appear before getline
    // blocks.
    util::console_out().flush();
    if (!std::getline(console_in(), line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Longer answers are cut before they are parsed: a 20-character numeric answer keeps only its
    // first 18 characters.
    if (line.size() > width) line.resize(width);
    return true;
}

// A script that runs out of answers must not make the dialogue spin or take
// answers nobody gave: the run ends, naming the question that waited. A "#"
// would split the message into continuation lines, so it is spelled out.
[[noreturn]] void end_of_input(std::string_view tag, std::string_view question) {
    std::string q;
    for (char c : util::trimmed(question)) q += c == '#' ? std::string("No.") : std::string(1, c);
    util::console_out() << '\n';
    util::say(tag, "E", "EOF", "input ended, no answer to \"" + q + "\"");
    // The run ends with the exit status that say_status gives for severity "E".
    util::osexit(util::say_status("E"));
}

// A default shorter than 3 characters is right-aligned in 3.
std::string pad3(std::string_view s) {
    // "5" becomes "  5"; "abcd" stays "abcd". Only the first itrim(s) characters are kept.
    const auto n = util::itrim(s);
    if (n >= 3) return std::string(s.substr(0, n));
    return std::string(3 - n, ' ') + std::string(s.substr(0, n));
}

std::string prompt_line(std::string_view question, std::string_view dflt, int f, int e) {
    // The line starts with 1 + F blanks, so F counts only the blanks in front of the question.
    std::string line(1 + static_cast<std::size_t>(f), ' ');
    line += question;
    line.append(static_cast<std::size_t>(e), ' ');
    line += "< ";
    line += dflt;
    line += " >";
    return line;
}

std::string shown_default(std::string_view dflt) {
    const auto n = util::itrim(dflt);
    // A blank default is shown as one space, so the prompt still reads "<   >" and not "<  >".
    return n == 0 ? std::string(" ") : std::string(dflt.substr(0, n));
}

// Position of the keyword (capitals or lower case, the right-most of the two)
// in TEXT, npos when absent.
std::size_t find_keyword(std::string_view text, std::string_view upper_kw,
                         std::string_view lower_kw) {
    // If "$DIR" sits at 10 and "$dir" at 30, the result is 30; if only one form is present, its
    // position is returned.
    const auto a = text.find(upper_kw);
    const auto b = text.find(lower_kw);
    if (a == std::string_view::npos) return b;
    if (b == std::string_view::npos) return a;
    return std::max(a, b);
}

// The directory part of a name that icheckdirectory accepted: the name is a
// directory, so its own path is the directory part, not its parent's.
std::string directory_part(std::string_view name) {
    std::string dir(util::trimmed(name));
    // The trailing '/' makes igetfilespec treat the whole name as the directory, not as a file
    // inside its parent.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return util::igetfilespec(dir, util::fs_part::kDirectory);
}

bool invalid_name(int result) {
    return result == util::found::kInvalid || result == util::found::kTooLong;
}

// Resolution of a name in parse mode: the resolved name, or nothing when the
// name is invalid.
bool parse_name(std::string_view name, std::string& resolved) {
    std::string found;
    const int result =
        util::isearch(util::SearchMode::parse | util::SearchMode::files, name, found);
    if (invalid_name(result)) return false;
    // An empty result from isearch means the trimmed name itself is taken as resolved.
    resolved = found.empty() ? std::string(util::trimmed(name)) : found;
    return true;
}

// The default askchar shows for the caller's ANSWER.
std::string askchar_default(const AskCharKeys& keys, std::string_view answer) {
    std::string shown(answer);
    // $FILE and $PARSE show the parse-mode resolution. $DIR shows the directory part only when
    // icheckdirectory accepts the name. Otherwise the answer is shown as given.
    if (keys.file || keys.parse) {
        std::string resolved;
        if (parse_name(answer, resolved)) shown = resolved;
    } else if (keys.dir) {
        if (util::icheckdirectory(answer)) shown = directory_part(answer);
    }
    shown = cut(shown, kCharBuffer);
    if (keys.upper) util::uppercase(shown);
    return shown;
}

bool askchar_impl(std::string_view question, std::string& answer, bool end_run_on_eof) {
    AskCharKeys keys;
    iaskchar(cut(question, kCharBuffer), keys);
    std::string cold = askchar_default(keys, answer);
    // Without $FILE, $DIR or $PARSE, any answer is taken at once and nothing is checked.
    const bool checked = keys.file || keys.dir || keys.parse;
    for (;;) {
        util::console_out() << prompt_line_char(keys.shown, pad3(cold));
        std::string line;
        if (!read_answer(line, kCharBuffer)) {
            // Only askchar ends the run here; askchar_or_eof returns false and leaves ANSWER
            // untouched.
            if (end_run_on_eof) end_of_input("AskChar", keys.shown);
            return false;
        }
        if (keys.upper) util::uppercase(line);
        const auto text = util::trimmed(line);
        if (!checked) {
            // A blank line leaves the caller's answer as it was.
            if (!text.empty()) answer = std::string(text);
            return true;
        }
        // For checked keywords a blank line means the default itself is checked, so a default that
        // fails the check makes the question come back.
        const std::string candidate =
            text.empty() ? std::string(util::trimmed(cold)) : std::string(text);
        // keys.exit is already in capitals, so a one-character answer matches it in either case
        // and is returned without the file or directory check.
        if (keys.exit != '\0' && candidate.size() == 1 &&
            std::toupper(static_cast<unsigned char>(candidate[0])) == keys.exit) {
            answer = std::string(1, keys.exit);
            return true;
        }
        // A rejected entry becomes the next default shown, so the user sees what failed and can
        // edit it.
        cold = candidate;
        // baskchar returns false when the name was accepted and ANSWER set; true means ask again.
        if (!baskchar(keys, candidate, answer)) return true;
    }
}

// One number from an answer line, representable in T (and, for integer
// questions, in a 4-byte integer).
template <class T> bool one_number(std::string_view line, bool integral, T& x) {
    double d = 0.0;
    // Text that is not one number, or that gives an infinity or NaN, is rejected, and the question
    // is asked again.
    if (!util::bstr2dbl(line, d) || !std::isfinite(d)) return false;
    // Magnitudes beyond T's largest value are refused, e.g. 1e39 for a float question.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) return false;
    // The bounds are exclusive, so for aski4 "3e9" is refused and the question returns.
    if (integral && (d <= -2147483649.0 || d >= 2147483648.0)) return false;
    x = static_cast<T>(d);
    return true;
}

template <class T> std::string number_text(T x) {
    if constexpr (std::is_same_v<T, float>)
        return util::flt2str(x, 8);
    else
        return util::dbl2str(x, 8);
}

template <class T>
void ask_number(std::string_view tag, std::string_view question, T& value, bool integral) {
    std::size_t length = 0;
    double low = 0.0, high = 0.0, stop = kStopDefault;
    // When a range is given, only the text before the "$" is shown.
    const bool range = asklimit(question, length, low, high, stop);
    const std::string shown(question.substr(0, length));
    if (range) {
        const std::string bounds = util::dbl2str(low, 3) + "," + util::dbl2str(high, 3);
        // The range note is roughly centred in 28 columns: a 12-character bounds text gets
        // (28-12)/2 = 8 leading blanks, and never fewer than 1.
        const int k = std::max(1, (28 - static_cast<int>(bounds.size())) / 2);
        util::say("", "", "",
                  std::string(static_cast<std::size_t>(k), ' ') + "Please, select from range [" +
                      bounds + "]");
        // The incoming value is clamped into the range before it is shown: 50 with range 0..10 is
        // offered as 10.
        value = static_cast<T>(std::max(low, std::min(high, static_cast<double>(value))));
    }
    T dflt = value;
    for (;;) {
        util::console_out() << prompt_line_number(shown, cut(number_text(dflt), kNumberBuffer));
        std::string line;
        if (!read_answer(line, kNumberBuffer)) end_of_input(tag, shown);
        // An all-blank line takes the current default, which may have moved to a bound after an
        // out-of-range answer.
        if (util::itrim(line) == 0) {
            value = dflt;
            return;
        }
        T x{};
        // An unparsable answer repeats the question with the default unchanged.
        if (!one_number(line, integral, x)) continue;
        const double xd = static_cast<double>(x);
        // Range 1..10 and answer 15: the default becomes 10 and the question returns, so a blank
        // line then takes 10. The stop value is let through even outside the range.
        if (range && xd != stop && (xd < low || xd > high)) {
            dflt = static_cast<T>(xd < low ? low : high);
            continue;
        }
        value = x;
        return;
    }
}

int to_int(double d) {
    // Values at or below -2^31, and NaN (every comparison with NaN fails), give INT_MIN; values at
    // or above 2^31-1 give INT_MAX.
    if (!(d > -2147483648.0)) return std::numeric_limits<int>::min();
    if (!(d < 2147483647.0)) return std::numeric_limits<int>::max();
    return static_cast<int>(d);
}
} // namespace

std::istream& console_in() { return g_in ? *g_in : std::cin; }
void set_console_in(std::istream* in) { g_in = in; }

std::string prompt_line_char(std::string_view question, std::string_view dflt) {
    const std::string d = shown_default(dflt);
    const int a = static_cast<int>(question.size());
    const int l = static_cast<int>(d.size());
    // M is where the question would end if centred in 58 columns. When a long default would reach
    // it, the question is moved left so that the default still ends in column 64.
    const int m = a + (58 - a) / 2;
    // Question of 20 characters with a 3-character default: x = 38, f = 19, e = 19, so "< " lands
    // in columns 60-61 and the default in 62-64. With a 30-character default, x = 11, f = 5 and e
    // = 6.
    const int x = 61 - l <= m ? 61 - l - a : 58 - a;
    const int f = std::max(1, x / 2);
    const int e = std::max(1, 61 - l - a - f);
    return prompt_line(question, d, f, e);
}

std::string prompt_line_number(std::string_view question, std::string_view dflt) {
    // 1 + F + question + (W - F) totals 59 columns whenever the question is 56 characters or
    // fewer, which puts "< " in column 60. Longer questions still get at least one blank on each
    // side.
    const int w = std::max(2, 58 - static_cast<int>(question.size()));
    const int f = w / 2;
    return prompt_line(question, shown_default(dflt), f, w - f);
}

bool asklimit(std::string_view question, std::size_t& length, double& low, double& high,
              double& stop) {
    // "Speed$100$900" gives a length of 5, low 100, high 900 and stop -999. With only one number
    // after "$", the result is false, but the length still stops at the "$".
    const auto dollar = question.find('$');
    stop = kStopDefault;
    if (dollar == std::string_view::npos) {
        length = util::itrim(question);
        return false;
    }
    length = dollar;
    const auto numbers = util::scan_numbers(question.substr(dollar + 1));
    if (numbers.size() < 2) return false;
    low = numbers[0].value;
    high = numbers[1].value;
    if (numbers.size() >= 3) stop = numbers[2].value;
    return true;
}

std::size_t iaskchar(std::string_view query, AskCharKeys& keys) {
    // The keys are reset, so flags from a previous question never carry over.
    keys = AskCharKeys{};
    const std::string_view q = query.substr(0, std::min(query.size(), kCharBuffer));
    std::size_t limit = q.size();
    std::size_t leftmost = std::string_view::npos;
    // Each keyword is looked for left of the one found before it, so the
    // natural order is text $U $PARSE $DIR $FILE $EXIT=c.
    auto look = [&](std::string_view up, std::string_view lo) {
        const auto p = find_keyword(q.substr(0, limit), up, lo);
        if (p != std::string_view::npos) limit = leftmost = p;
        return p;
    };
    if (const auto p = look("$EXIT=", "$exit="); p != std::string_view::npos) {
        // The exit character follows "=" and is kept in capitals. A question ending right after
        // "=" gives a blank.
        const char c = p + 6 < q.size() ? q[p + 6] : ' ';
        keys.exit = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    keys.file = look("$FILE", "$file") != std::string_view::npos;
    keys.dir = look("$DIR", "$dir") != std::string_view::npos;
    keys.parse = look("$PARSE", "$parse") != std::string_view::npos;
    // Because of the narrowing search, a "$U" written right of "$FILE" is not seen.
    keys.upper = look("$U", "$u") != std::string_view::npos;
    // Without keywords, the shown question is the first 64 characters, trimmed by itrim.
    const std::size_t length = leftmost == std::string_view::npos ? util::itrim(q) : leftmost;
    keys.shown = std::string(q.substr(0, length));
    // "$EXIT=q" shows " (Q=Exit)" after the question.
    if (keys.exit != '\0') keys.shown += std::string(" (") + keys.exit + "=Exit)";
    return length;
}

bool baskchar(const AskCharKeys& keys, std::string_view line, std::string& answer) {
    std::string found;
    // Only one keyword is checked, with $FILE taking precedence over $DIR and $DIR over $PARSE.
    // For $FILE, any isearch result other than kMatch rejects the name.
    if (keys.file) {
        if (util::isearch(util::SearchMode::files, line, found) != util::found::kMatch) return true;
        answer = found;
    } else if (keys.dir) {
        if (!util::icheckdirectory(line)) return true;
        // One-character directory names are kept as typed; longer ones are reduced to their
        // directory part.
        answer = util::itrim(line) > 1 ? directory_part(line) : std::string(util::trimmed(line));
    } else if (keys.parse) {
        if (!parse_name(line, found)) return true;
        answer = found;
    } else {
        answer = std::string(util::trimmed(line));
    }
    return false;
}

void askchar(std::string_view question, std::string& answer) {
    askchar_impl(question, answer, true);
}

bool askchar_or_eof(std::string_view question, std::string& answer) {
    return askchar_impl(question, answer, false);
}

void askyn(std::string_view question, bool& answer) {
    // A yes/no question is cut to 80 characters.
    const std::string prompt = cut(question, kYesNoBuffer);
    const auto dollar = prompt.find('$');
    bool dflt = answer;
    std::string_view shown = prompt;
    if (dollar != std::string::npos) {
        // "$y" or "$Y" makes YES the default; any other character after "$" makes it NO. Either
        // way, this overrides the caller's value.
        const char c = dollar + 1 < prompt.size() ? prompt[dollar + 1] : ' ';
        dflt = c == 'y' || c == 'Y';
        shown = std::string_view(prompt).substr(0, dollar);
    }
    const std::string word = dflt ? "YES" : "NO";
    // "$u" makes askchar turn the answer into capitals.
    const std::string query = std::string(util::trimmed(shown)) + " (YES/NO)$u";
    constexpr std::string_view kYesNo = ",YES,NO";
    for (;;) {
        std::string what = word;
        askchar(query, what);
        // Compared in capitals also when the question is so long that its
        // "$u" keyword fell beyond the 64 characters askchar keeps.
        what = util::upper(cut(what, 3));
        const auto text = util::trimmed(what);
        // An answer cut down to blanks ("   no") names neither word.
        std::string key(",");
        key += text;
        // The leading comma anchors the match at the start of a word. "Y", "YE", "YES", "N" and
        // "NO" are found, and "ES" is not; "YESSIR" was already cut to "YES". An answer starting
        // with N gives false.
        if (!text.empty() && kYesNo.find(key) != std::string_view::npos) {
            answer = text.front() != 'N';
            return;
        }
        util::console_out() << std::string(17, ' ') << "Please, answer YES or NO\n";
    }
}

void askr4(std::string_view question, float& value) {
    ask_number<float>("AskR4", question, value, false);
}

void askr8(std::string_view question, double& value) {
    ask_number<double>("AskR8", question, value, false);
}

void aski4(std::string_view question, std::int32_t& value) {
    // The integer question runs the float routine with the integral bounds. The result is
    // truncated toward zero and clamped to int, so 7.9 gives 7 and -7.9 gives -7.
    float x = static_cast<float>(value);
    ask_number<float>("AskI4", question, x, true);
    value = to_int(std::trunc(static_cast<double>(x)));
}

// "Mode:Fast,Slow,Off$0$2" gives base 0 and default 2. The options are ",FAST,SLOW,OFF" and the
// default text is "Off".
void askwhatprmpt(std::string_view question, std::int32_t choice, AskWhatPrompt& prompt) {
    prompt = AskWhatPrompt{};
    const auto dollar = question.find('$');
    prompt.shown = std::string(question.substr(0, dollar));
    prompt.base = 1;
    prompt.dflt = choice;
    if (dollar != std::string_view::npos) {
        const auto numbers = util::scan_numbers(question.substr(dollar + 1));
        if (!numbers.empty()) prompt.base = to_int(numbers[0].value);
        if (numbers.size() >= 2) prompt.dflt = to_int(numbers[1].value);
    }
    // Raising the default to at least the base keeps the index K below non-negative.
    prompt.dflt = std::max(prompt.dflt, prompt.base);

    const auto colon = prompt.shown.find(':');
    const std::string options =
        colon == std::string::npos ? prompt.shown : prompt.shown.substr(colon + 1);
    std::string list(",");
    list += util::upper(options);
    // Options beyond the first 60 characters of the list can never be matched.
    prompt.options = cut(list, kWhatOptions);

    // The default is the text of option D - B + 1, or of the first option when
    // D lies beyond the last one.
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const auto comma = options.find(',', start);
        names.push_back(
            options.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    const long long k = static_cast<long long>(prompt.dflt) - prompt.base;
    const std::string& text =
        k < static_cast<long long>(names.size()) ? names[static_cast<std::size_t>(k)] : names[0];
    prompt.dflt_text = cut(text, kWhatAnswer);
}

int iaskwhatentry(std::string_view options, std::string_view answer) {
    // A match is a prefix: "sl" finds ",SLOW". A blank answer finds the leading "," and so names
    // the first option.
    const std::string up = util::upper(util::trimmed(answer));
    std::string key(", ");
    key += up;
    auto p = options.find(key);
    // ", " + answer is tried first for lists written with blanks after the commas, then "," +
    // answer.
    if (p == std::string_view::npos) p = options.find(key.erase(1, 1)); // "," and the answer
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

bool askwhatentry(const AskWhatPrompt& prompt, std::string_view answer, std::int32_t& choice) {
    const int p = iaskwhatentry(prompt.options, answer);
    if (p < 0) return false;
    // P points at the option's comma, so the commas before it count the options in front. In
    // ",FAST,SLOW,OFF", "off" is found at 10, with 2 commas before it, which gives base + 2.
    const auto commas = std::count(prompt.options.begin(), prompt.options.begin() + p, ',');
    choice = prompt.base + static_cast<std::int32_t>(commas);
    return true;
}

void askwhat(std::string_view question, std::int32_t& choice) {
    AskWhatPrompt prompt;
    askwhatprmpt(question, choice, prompt);
    // An answer that names no option is offered back as the default when the question returns.
    std::string offered = prompt.dflt_text;
    for (;;) {
        std::string answer = offered;
        askchar(prompt.shown, answer);
        answer = cut(answer, kWhatAnswer);
        if (askwhatentry(prompt, answer, choice)) return;
        offered = answer;
    }
}

} // namespace hv::console
