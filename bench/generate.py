#!/usr/bin/env python3
"""The inputs of bench/run, made the same way on every run (fixed seed).

  generate.py documents <dir> <count>   documents/part-NN.yaml (100 a file), all.yaml (one stream),
                                         json/<kind>/NNNN.json and json/<kind>.schema.json for ajv
  generate.py plans <dir> <count>       plans/reply.json, the hub's rows for a dry run of the same
                                         documents (a third each created, updated, unchanged), and
                                         plans/export/<project>.yaml, what the hub exports of the
                                         updated ones (each with its fields changed)
  generate.py lines <dir> <count>       old.txt and new.txt, scattered changes every ~100 lines
  generate.py crlf <file> <MiB>          a text file with CR LF line ends
"""
import json
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMAS = os.path.join(HERE, "..", "src", "cli", "documents", "schemas.json")


def document(i):
    kind = ("project", "variable", "role")[i % 3]
    name = f"bench-{kind}-{i:05d}"
    if kind == "project":
        return {"apiVersion": "duvran/v1", "kind": kind, "metadata": {"name": name},
                "spec": {"displayName": f"Project {i}", "description": "Generated for the benchmarks.",
                         "labels": {"team": f"t{i % 17}", "tier": "gold" if i % 2 else "silver"}}}
    if kind == "variable":
        return {"apiVersion": "duvran/v1", "kind": kind,
                "metadata": {"name": name, "project": f"bench-project-{i - i % 3:05d}"},
                "spec": {"description": "A generated variable.", "value": f"value {i} " + "x" * (i % 40)}}
    return {"apiVersion": "duvran/v1", "kind": kind, "metadata": {"name": name},
            "spec": {"description": "A generated role.", "verbs": ["get", "list", "apply"][: 1 + i % 3]}}


def yaml_text(value, indent=0):
    """Block YAML of plain mappings, lists and strings; every string quoted, as JSON quotes it."""
    pad = " " * indent
    out = []
    for key, item in value.items():
        if isinstance(item, dict):
            out.append(f"{pad}{key}:\n" + yaml_text(item, indent + 2))
        elif isinstance(item, list):
            out.append(f"{pad}{key}:\n" + "".join(f"{pad}  - {json.dumps(v)}\n" for v in item))
        else:
            out.append(f"{pad}{key}: {json.dumps(item)}\n")
    return "".join(out)


def documents(folder, count):
    os.makedirs(os.path.join(folder, "documents"), exist_ok=True)
    schemas = json.load(open(SCHEMAS))
    docs = [document(i) for i in range(count)]
    texts = [yaml_text(d) for d in docs]
    with open(os.path.join(folder, "all.yaml"), "w") as out:
        out.write("---\n".join(texts))
    for part in range(0, count, 100):
        with open(os.path.join(folder, "documents", f"part-{part // 100:02d}.yaml"), "w") as out:
            out.write("---\n".join(texts[part:part + 100]))
    for kind in ("project", "variable", "role"):
        os.makedirs(os.path.join(folder, "json", kind), exist_ok=True)
        with open(os.path.join(folder, "json", f"{kind}.schema.json"), "w") as out:
            json.dump(schemas[kind], out)
    for i, d in enumerate(docs):
        with open(os.path.join(folder, "json", d["kind"], f"{i:05d}.json"), "w") as out:
            json.dump(d, out)


def plans(folder, count):
    """What bench_hub answers to the plans of the documents: one row a document, a third of each kind
    updated, and for each project the export of its updated documents as they stand on the hub."""
    os.makedirs(os.path.join(folder, "plans", "export"), exist_ok=True)
    rows = []
    exports = {}
    for i in range(count):
        d = document(i)
        outcome = ("created", "updated", "unchanged")[i // 3 % 3]
        row = {"kind": d["kind"], "name": d["metadata"]["name"], "environment": "dev", "outcome": outcome}
        project = d["metadata"].get("project")
        if project:
            row["project"] = project
        rows.append(row)
        if outcome != "updated":
            continue
        # As it stands on the hub: the description changed, one member more, one fewer.
        stored = json.loads(json.dumps(d))
        stored["metadata"]["environment"] = "dev"
        spec = stored["spec"]
        spec["description"] = "Stored before the benchmarks."
        spec["owner"] = "ann.lee@example.com"
        spec.pop(next(k for k in spec if k != "description" and k != "owner"))
        exports.setdefault(project or "", []).append(yaml_text(stored))
    with open(os.path.join(folder, "plans", "reply.json"), "w") as out:
        json.dump(rows, out)
    for project, texts in exports.items():
        if project:
            with open(os.path.join(folder, "plans", "export", f"{project}.yaml"), "w") as out:
                out.write("---\n".join(texts))


def lines(folder, count):
    rng = random.Random(45)
    old = [f"line {i}: {' '.join(rng.choice(['alpha', 'beta', 'gamma', 'delta']) for _ in range(6))}"
           for i in range(count)]
    new = list(old)
    for at in sorted(rng.sample(range(count), count // 100), reverse=True):
        choice = rng.randrange(3)
        if choice == 0:
            new[at] = new[at] + " changed"
        elif choice == 1:
            del new[at]
        else:
            new.insert(at, f"inserted before {at}")
    with open(os.path.join(folder, "old.txt"), "w") as out:
        out.write("\n".join(old) + "\n")
    with open(os.path.join(folder, "new.txt"), "w") as out:
        out.write("\n".join(new) + "\n")


def crlf(path, mib):
    line = ("route from timer:tick to log:info body ${body} " * 2).strip() + "\r\n"
    block = line * (65536 // len(line))
    with open(path, "w", newline="") as out:
        written = 0
        while written < mib << 20:
            out.write(block)
            written += len(block)


if __name__ == "__main__":
    what, where, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    {"documents": documents, "plans": plans, "lines": lines, "crlf": crlf}[what](where, size)
