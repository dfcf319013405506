"""What the table generators share: how they spell numbers and how they write their files.

Both generators are run as `python3 scripts/<generator>.py [--output-root DIR]`; scripts/check-generated.sh
runs them into a temporary root and compares the result with the repository.
"""

import argparse
import os


def literal(value):
    """A float as the shortest text that reads back as exactly the same double."""
    text = repr(float(value))
    assert float(text) == value and "inf" not in text and "nan" not in text
    return text


def write(root, path, text):
    """Writes `text` to `path` under `root` with Unix line ends, creating directories as needed."""
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def output_root(description):
    """The --output-root of the command line (the repository when it is not given)."""
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--output-root", default=repo, help="directory the repository paths are written under")
    return parser.parse_args().output_root
