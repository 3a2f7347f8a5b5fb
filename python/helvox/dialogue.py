"""Answers for helvox's dialogue, chosen by question rather than by position.

helvox reads one answer per line; which questions it asks depends on the
earlier answers and on the data. answers_for() runs the program with empty
answers up to the end of its dialogue, finds the questions it asked (each
shows its default between "< " and " >"), and returns the answer lines that
give each (question, answer) pair's answer to the first question, after the
previous pair's, whose text contains the question; every other question gets
an empty line (its default).
"""

import subprocess

# A line the program writes after its last question.
AFTER_DIALOGUE = " After MkTimes IYRBV"


def entry(key, template):
    """The command-line entry KEY=TEMPLATE as helvox reads it: a "-" of the
    template is written "--" (a single "-" separates entries)."""
    return key + "=" + template.replace("-", "--")


def prompts(text):
    """The questions in TEXT, in order, each as (question, default)."""
    found = []
    start = 0
    p = 0
    n = len(text)
    while p < n:
        c = text[p]
        if c == "\n":
            start = p + 1
        elif c == "<":
            q = p + 1
            while q < n and text[q] not in "<>\n":
                q += 1
            if text.startswith("< ", p) and q < n and q >= p + 4 and text[q] == ">" and text[q - 1] == " ":
                found.append((text[start:p].strip(), text[p + 2:q - 1].strip()))
                p = q
            start = p + 1
        elif c == ">":
            start = p + 1
        p += 1
    return found


def dialogue_transcript(cmd, cwd, env, answers):
    """Standard output of CMD answered with ANSWERS (then empty lines) up to the end
    of its dialogue; the program is stopped there."""
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, errors="replace")
    try:
        proc.stdin.write("".join(a + "\n" for a in answers) + "\n" * 1000)
        proc.stdin.close()
    except BrokenPipeError:
        pass
    out = []
    for line in proc.stdout:
        out.append(line)
        if line.startswith(AFTER_DIALOGUE):
            break
    proc.kill()
    proc.wait()
    proc.stdout.close()
    return "".join(out)


def answers_for(cmd, cwd, env, keyed):
    """Answer lines for KEYED, a list of (question text, answer) pairs in the
    order the questions are asked. Raises ValueError when a question is not asked."""
    answers = []
    after = 0
    for question, answer in keyed:
        asked = prompts(dialogue_transcript(cmd, cwd, env, answers))
        j = after
        while j < len(asked) and question not in asked[j][0]:
            j += 1
        if j == len(asked):
            raise ValueError('question "%s" is not asked' % question)
        answers += [""] * (j + 1 - len(answers))
        answers[j] = answer
        after = j + 1
    return answers


def main(argv=None):
    """python3 -m helvox.dialogue [--set QUESTION ANSWER]... -- HELVOX [ARGS...]

    Prints the answer lines (with the empty lines that keep the defaults) for
    the questions named, found by running HELVOX up to the end of its dialogue
    in the current directory with the present environment."""
    import argparse
    import os
    import sys

    argv = sys.argv[1:] if argv is None else argv
    if "--" not in argv:
        print("usage: python3 -m helvox.dialogue [--set QUESTION ANSWER]... -- HELVOX [ARGS...]",
              file=sys.stderr)
        return 2
    k = argv.index("--")
    ap = argparse.ArgumentParser(prog="python3 -m helvox.dialogue")
    ap.add_argument("--set", nargs=2, action="append", default=[], metavar=("QUESTION", "ANSWER"))
    args = ap.parse_args(argv[:k])
    try:
        lines = answers_for(argv[k + 1:], os.getcwd(), dict(os.environ), [tuple(s) for s in args.set])
    except (ValueError, OSError) as e:
        print("helvox.dialogue: %s" % e, file=sys.stderr)
        return 1
    sys.stdout.write("".join(a + "\n" for a in lines))
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
