#!/usr/bin/env python3
"""Checks the documentation comments of include/tqreader.h, the way a C
programmer reads them: every exported function has a comment with @brief and
@return, every parameter an @param, and every pointer parameter a direction
([in], [out] or [in,out]) and the size of what it points to.

  scripts/ci/check_header_docs.py [HEADER]
"""
import re
import sys

# Ways a size is stated: "16 bytes", "room for 33 characters", "32 hex digits",
# "count bytes", "apdu_len bytes", "2 * len hex digits", "one `uint32_t`", a NUL-terminated text.
SIZE_FORMS = [
    r"\b\d+ (bytes?|characters?|hex digits)\b",
    r"\broom for \d+",
    r"\b(count|len) bytes\b",
    r"\b\w+_(len|size) bytes\b",
    r"\b2 \* (count|len) (hex digits|\+ 1 characters)",
    r"\bone `u?int(8|16|32)_t`",
    r"\bNUL-terminated\b",
]

PROTOTYPE = re.compile(r"TQ_API\s+\w+\s+(?:TQ_CALL\s+)?(\w+)\(([^)]*)\);", re.S)


def params_of(text):
    """(name, is_pointer) of each parameter of a prototype's argument list."""
    result = []
    if text.strip() == "void":
        return result
    for param in text.split(","):
        param = " ".join(param.split())
        name = re.search(r"(\w+)$", param).group(1)
        result.append((name, "*" in param))
    return result


def param_docs(comment):
    """name -> (direction, text) of every @param of a comment."""
    docs = {}
    parts = re.split(r"@(?=param|return|retval|brief)", comment)
    for part in parts:
        match = re.match(r"param(\[[a-z,]+\])?\s+(\w+)\s+(.*)", part, re.S)
        if match:
            text = " ".join(re.sub(r"^\s*\*", "", match.group(3), flags=re.M).split())
            docs[match.group(2)] = (match.group(1) or "", text)
    return docs


def main():
    header = sys.argv[1] if len(sys.argv) > 1 else "include/tqreader.h"
    source = open(header, encoding="utf-8").read()
    problems = []
    count = 0
    for proto in PROTOTYPE.finditer(source):
        count += 1
        name = proto.group(1)
        before = source[: proto.start()]
        start = before.rfind("/**")
        end = before.find("*/", start)
        if start < 0 or end < 0 or before[end + 2 :].strip():
            problems.append(f"{name}: no documentation comment right above it")
            continue
        text = before[start + 3 : end]
        for tag in ("@brief", "@return"):
            if tag not in text:
                problems.append(f"{name}: no {tag}")
        docs = param_docs(text)
        for param, is_pointer in params_of(proto.group(2)):
            if param not in docs:
                problems.append(f"{name}: parameter {param} has no @param")
                continue
            direction, body = docs[param]
            if is_pointer:
                if direction not in ("[in]", "[out]", "[in,out]"):
                    problems.append(f"{name}: pointer {param} has no [in], [out] or [in,out]")
                if not any(re.search(form, body) for form in SIZE_FORMS):
                    problems.append(f"{name}: pointer {param} does not state its size: {body}")
    for problem in problems:
        print(f"{header}: {problem}")
    print(f"{count} functions, {len(problems)} documentation problems")
    return 1 if problems or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
