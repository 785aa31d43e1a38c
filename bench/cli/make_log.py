#!/usr/bin/env python3
"""Brindle bench - writes the web-server-like log the brindle-scan benchmark reads, from a fixed seed.

Each line is "date time method path status bytes seconds", e.g.
2026-12-23 17:47:37 GET /a/b 200 5123 0.0042
"""
import argparse
import random

METHODS = ["GET"] * 6 + ["POST"] * 2 + ["PUT", "DELETE", "HEAD"]
STATUSES = [200] * 12 + [201, 204, 301, 304, 400, 403, 404, 404, 500, 503]
WORDS = ["a", "b", "api", "v1", "v2", "users", "items", "img", "static", "css", "search", "login", "x"]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("output")
    parser.add_argument("--bytes", type=int, default=1 << 30, help="stop at the first line end past this size")
    parser.add_argument("--seed", type=int, default=20261223)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    paths = ["/" + "/".join(rng.choice(WORDS) for _ in range(rng.randint(1, 4))) for _ in range(5000)]
    paths += [p + "/" + str(rng.randint(1, 99999)) for p in paths[:3000]]
    written = 0
    with open(args.output, "w", encoding="ascii", newline="\n") as out:
        while written < args.bytes:
            lines = []
            for _ in range(20000):
                seconds = rng.randint(0, 86399)
                lines.append("2026-12-%02d %02d:%02d:%02d %s %s %d %d %.4f\n" % (
                    rng.randint(1, 28), seconds // 3600, seconds // 60 % 60, seconds % 60,
                    rng.choice(METHODS), rng.choice(paths), rng.choice(STATUSES),
                    rng.randint(0, 99999), rng.random() * rng.choice([0.01, 0.1, 1.0, 10.0])))
            block = "".join(lines)
            out.write(block)
            written += len(block)


if __name__ == "__main__":
    main()
