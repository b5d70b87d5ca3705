"""tools/play.sh, the README's first command, builds every program the
README's table names, with the number of jobs the README says it reads.

usage: check_play_script.py ROOT"""

import re
import sys


def main():
    root = sys.argv[1]
    with open(root + "/README.md", encoding="utf-8") as f:
        readme = f.read()
    with open(root + "/tools/play.sh", encoding="utf-8") as f:
        script = f.read()
    named = set(re.findall(r"^\| `build/([a-z-]+)", readme, re.M))
    built = re.search(r"--target((?:\s+\\?\s*[a-z-]+)+)", script)
    built = set(built.group(1).replace("\\", " ").split()) if built else set()
    problems = []
    if not named:
        problems.append("the README's table names no program")
    if named - built:
        problems.append("tools/play.sh does not build " + ", ".join(sorted(named - built)))
    if "${QUINTORA_JOBS:-$(nproc)}" not in script:
        problems.append("tools/play.sh does not take its jobs from QUINTORA_JOBS")
    if not re.search(r"`QUINTORA_JOBS`[^.]*tools/play.sh", readme.replace("\n", " ")):
        problems.append("the README does not say that QUINTORA_JOBS sets tools/play.sh's jobs")
    if problems:
        sys.exit("\n".join(problems))


if __name__ == "__main__":
    main()
