"""Runs helvox for one period of a workflow: one Carrington rotation or one
forecast time, in its own products directory.

    run_helvox.py --period CR1964.6|MJD51812.25 --helvox BIN --out DIR --log FILE
                  [--dat DIR] [--cam DIR] [--entry KEY=TEMPLATE]... [--answers FILE]
                  [--keep PATTERN]... [--threads N]

The answers are chosen by question, as helvox.dialogue does: the answers file
(YAML, a mapping or a list of [question, answer] pairs) names the questions to
answer, in any order, and the period's own answers (the rotation, or forecast
mode and the Modified Julian Day) are added here. The program's console goes to
the log. Only the success line with exit status 1 counts as success; any
other end (status 0: too few sources, 2: an error, 3: stopped at the period
question, a signal) fails the period with the program's last message.
After a success, the products that match no --keep pattern are removed.
"""

import argparse
import datetime
import fnmatch
import os
import re
import shutil
import subprocess
import sys
import tempfile

import yaml

from helvox import dialogue

SUCCESS_LINE = "%HLVX2020-S-Stop, program successfully completed"
ROTATION_QUESTION = "Carrington rotation (0 = STOP)"
FORECAST_QUESTION = "Forecast mode?"
OFFSET_QUESTION = "Offset between local computer time and UT"
MJD_QUESTION = "Modified Julian Day (0 = STOP)"
PERIOD = re.compile(r"^(CR|MJD)(\d+(\.\d+)?)$")
MEANING = {
    0: "the run stopped without enough sources",
    2: "the run ended with an error",
    3: "the run was stopped at the period question",
}
# The answers file is kept beside the products: it records how they were made.
ANSWERS_NAME = "answers.txt"


def answer_text(value):
    """An answer as the program reads it; YAML's booleans become yes and no."""
    if isinstance(value, bool):
        return "yes" if value else "no"
    return str(value)


def read_answers(path):
    """(question, answer) pairs of an answers file."""
    if not path:
        return []
    with open(path) as f:
        data = yaml.safe_load(f)
    if data is None:
        return []
    if isinstance(data, dict):
        items = list(data.items())
    elif isinstance(data, list) and all(isinstance(p, (list, tuple)) and len(p) == 2 for p in data):
        items = [tuple(p) for p in data]
    else:
        raise ValueError("%s: answers must be a mapping or a list of [question, answer] pairs" % path)
    return [(str(q), answer_text(a)) for q, a in items]


def local_offset_hours():
    """Hours to add to this machine's local time to get UT."""
    now = datetime.datetime.now().astimezone()
    return int(round(-now.utcoffset().total_seconds() / 3600.0))


def period_answers(period, keyed):
    """The answers that choose PERIOD ("CR1964.6" or "MJD51812.25")."""
    m = PERIOD.match(period)
    if not m:
        raise ValueError("%s: not a period (CR<rotation> or MJD<day>)" % period)
    for q, _ in keyed:
        if any(q in text or text in q for text in (ROTATION_QUESTION, MJD_QUESTION, FORECAST_QUESTION)):
            raise ValueError('the answers file answers "%s"; the workflow chooses the period' % q)
    if m.group(1) == "CR":
        return [(ROTATION_QUESTION, m.group(2))]
    pairs = [(FORECAST_QUESTION, "yes")]
    if not any(OFFSET_QUESTION in q or q in OFFSET_QUESTION for q, _ in keyed):
        pairs.append((OFFSET_QUESTION, str(local_offset_hours())))
    return pairs + [(MJD_QUESTION, m.group(2))]


def resolve(cmd, cwd, env, keyed):
    """Answer lines for the (question, answer) pairs KEYED, in any order.

    The program is run up to the end of its dialogue with the answers found so
    far; the first question asked after the last one answered that a pending
    pair names gets that pair's answer (pairs naming the same question answer
    its occurrences in turn). Every other question keeps its default."""
    answers = []
    pending = list(keyed)
    while pending:
        asked = dialogue.prompts(dialogue.dialogue_transcript(cmd, cwd, env, answers))
        hit = None
        for j in range(len(answers), len(asked)):
            for k, (q, _) in enumerate(pending):
                if q in asked[j][0]:
                    hit = (j, k)
                    break
            if hit:
                break
        if hit is None:
            raise ValueError("not asked: " + "; ".join('"%s"' % q for q, _ in pending))
        j, k = hit
        answers += [""] * (j + 1 - len(answers))
        answers[j] = pending.pop(k)[1]
    return answers


# The program writes a line longer than 80 characters as records of 80.
RECORD = 80


def last_message(text):
    """The program's last line, its 80-character records joined again."""
    lines = text.rstrip("\n").split("\n")
    k = len(lines) - 1
    while k > 0 and len(lines[k - 1]) == RECORD:
        k -= 1
    return "".join(lines[k:]).rstrip()


def keep_products(out, patterns):
    for name in sorted(os.listdir(out)):
        if name == ANSWERS_NAME or any(fnmatch.fnmatchcase(name, p) for p in patterns):
            continue
        path = os.path.join(out, name)
        if os.path.isdir(path):
            shutil.rmtree(path)
        else:
            os.remove(path)


def main(argv=None):
    ap = argparse.ArgumentParser(description="Runs helvox for one period of the workflow.")
    ap.add_argument("--period", required=True)
    ap.add_argument("--helvox", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--dat")
    ap.add_argument("--cam")
    ap.add_argument("--entry", action="append", default=[], metavar="KEY=TEMPLATE")
    ap.add_argument("--answers")
    ap.add_argument("--keep", action="append", default=[], metavar="PATTERN")
    ap.add_argument("--threads", type=int, default=1)
    args = ap.parse_args(argv)

    def fail(text):
        print("helvox %s FAILED: %s (console in %s)" % (args.period, text, args.log), file=sys.stderr)
        return 1

    helvox = os.path.abspath(args.helvox)
    out = os.path.abspath(args.out)
    env = dict(os.environ)
    if args.dat:
        env["DAT"] = os.path.abspath(args.dat)
    if args.cam:
        env["CAM"] = os.path.abspath(args.cam)
    env["OMP_NUM_THREADS"] = str(max(1, args.threads))
    cmd = [helvox]
    for e in args.entry:
        key, _, template = e.partition("=")
        if not template:
            continue
        # A path relative to the workflow's directory is made absolute, since
        # the program runs in the products directory; descriptions ("nagoya,,daily")
        # and logical names ("$DAT/...") are passed as written.
        if "/" in template and not template.startswith(("/", "$")) and "," not in template:
            template = os.path.abspath(template)
        cmd.append(dialogue.entry(key, template))
    if len(cmd) > 4:
        return fail("helvox takes at most three command-line entries, got %d" % (len(cmd) - 1))

    os.makedirs(out, exist_ok=True)
    if os.listdir(out):
        return fail("%s is not empty; a run never writes over earlier products" % out)
    try:
        keyed = read_answers(args.answers)
        keyed += period_answers(args.period, keyed)
        # The dialogue is explored in a scratch directory beside the products.
        scratch = tempfile.mkdtemp(prefix=".dialogue-", dir=os.path.dirname(out))
        try:
            lines = resolve(cmd, scratch, env, keyed)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    except (OSError, ValueError, yaml.YAMLError) as err:
        return fail("no answers: %s" % err)
    with open(os.path.join(out, ANSWERS_NAME), "w") as f:
        f.write("".join(a + "\n" for a in lines))

    with open(os.path.join(out, ANSWERS_NAME)) as answers, open(args.log, "w") as log:
        # Empty lines after the answers take the default of any question asked again.
        stdin = answers.read() + "\n" * 1000
        proc = subprocess.run(cmd, cwd=out, env=env, input=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, errors="replace")
        log.write(proc.stdout)
    last = last_message(proc.stdout)
    if proc.returncode == 1 and last == SUCCESS_LINE:
        keep_products(out, args.keep or ["*"])
        print("helvox %s: %s" % (args.period, last))
        return 0
    if proc.returncode < 0:
        status = "killed by signal %d" % -proc.returncode
    else:
        status = "exit status %d" % proc.returncode
        if proc.returncode in MEANING:
            status += ", " + MEANING[proc.returncode]
    return fail('%s; last message: "%s"' % (status, last.strip()))


if __name__ == "__main__":
    sys.exit(main())
