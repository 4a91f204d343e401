#!/usr/bin/env python3
"""Writes src/document/unicode_tables.cpp from Python's own unicodedata.

Regenerate from the repository root with

    python3 scripts/gen_unicode_tables.py

and commit the result: the build never runs Python. The tables follow the
Unicode version of the interpreter that runs this (Python 3.11 ships 14.0.0),
so use the same minor Python version unless the upgrade is intended.
"""

import pathlib
import sys
import unicodedata

OUTPUT = pathlib.Path(__file__).resolve().parent.parent / "src/document/unicode_tables.cpp"
MAX = 0x110000


def chars():
    for cp in range(MAX):
        if 0xD800 <= cp <= 0xDFFF:
            continue  # never produced by our decoder
        yield cp, chr(cp)


def ranges(codepoints):
    out = []
    for cp in sorted(codepoints):
        if out and out[-1][1] + 1 == cp:
            out[-1][1] = cp
        else:
            out.append([cp, cp])
    return out


def spans(*pairs):
    return {cp for first, last in pairs for cp in range(first, last + 1)}


# unicodedata has no White_Space property; these are its 25 members.
WHITE_SPACE = spans((0x09, 0x0D), (0x20, 0x20), (0x85, 0x85), (0xA0, 0xA0), (0x1680, 0x1680),
                    (0x2000, 0x200A), (0x2028, 0x2029), (0x202F, 0x202F), (0x205F, 0x205F),
                    (0x3000, 0x3000))
assert len(WHITE_SPACE) == 25

# Extended_Pictographic is not in unicodedata either; these ranges cover it
# with some unassigned and non-emoji neighbours. Regional indicators and skin
# tone modifiers sit inside 1F000-1FAFF but have their own grapheme roles.
EXTENDED_PICTOGRAPHIC = spans(
    (0x00A9, 0x00A9), (0x00AE, 0x00AE), (0x203C, 0x203C), (0x2049, 0x2049), (0x2122, 0x2122),
    (0x2139, 0x2139), (0x2194, 0x2199), (0x21A9, 0x21AA), (0x231A, 0x231B), (0x2328, 0x2328),
    (0x23CF, 0x23CF), (0x23E9, 0x23F3), (0x23F8, 0x23FA), (0x24C2, 0x24C2), (0x25AA, 0x25AB),
    (0x25B6, 0x25B6), (0x25C0, 0x25C0), (0x25FB, 0x25FE), (0x2600, 0x27BF), (0x2934, 0x2935),
    (0x2B05, 0x2B07), (0x2B1B, 0x2B1C), (0x2B50, 0x2B50), (0x2B55, 0x2B55), (0x3030, 0x3030),
    (0x303D, 0x303D), (0x3297, 0x3297), (0x3299, 0x3299), (0x1F000, 0x1FAFF),
    (0x1FC00, 0x1FFFD)) - spans((0x1F1E6, 0x1F1FF), (0x1F3FB, 0x1F3FF))

# Grapheme_Cluster_Break=Prepend (Unicode 14), also absent from unicodedata.
PREPENDED_CONCATENATION_MARKS = spans((0x0600, 0x0605), (0x06DD, 0x06DD), (0x070F, 0x070F),
                                      (0x0890, 0x0891), (0x08E2, 0x08E2), (0x110BD, 0x110BD),
                                      (0x110CD, 0x110CD))
PREPEND = PREPENDED_CONCATENATION_MARKS | spans(
    (0x0D4E, 0x0D4E), (0x111C2, 0x111C3), (0x1193F, 0x1193F), (0x11941, 0x11941),
    (0x11A3A, 0x11A3A), (0x11A84, 0x11A89), (0x11D46, 0x11D46))

# Format characters that extend a cluster instead of ending it.
FORMAT_EXTEND = spans((0x200C, 0x200D), (0xE0020, 0xE007F))


def category_set(predicate):
    return {cp for cp, ch in chars() if predicate(unicodedata.category(ch))}


def sigma_is_final(text):
    return text.lower()[-1] == "\u03C2"


def case_tables(convert):
    """Single code point results as a mapping, longer ones as a separate one."""
    simple, full = {}, {}
    for cp, ch in chars():
        mapped = convert(ch)
        if mapped == ch:
            continue
        if len(mapped) == 1:
            simple[cp] = ord(mapped)
        else:
            assert len(mapped) <= 3, hex(cp)
            full[cp] = [ord(c) for c in mapped]
    return simple, full


def runs(mapping):
    """Compresses cp -> cp + delta into runs of equal delta, stepping by 1 or
    by 2 (the alternating upper/lower pairs of the Latin and Cyrillic blocks).
    A run never spans a mapped code point it does not hold, so a lookup only
    has to find the last run starting at or before the code point."""
    out = []  # [first, last, delta, step]
    for cp in sorted(mapping):
        delta = mapping[cp] - cp
        if out:
            run = out[-1]
            single = run[0] == run[1]
            if run[2] == delta:
                if cp == run[1] + 1 and (single or run[3] == 1):
                    run[1], run[3] = cp, 1
                    continue
                if cp == run[1] + 2 and (single or run[3] == 2) and run[1] + 1 not in mapping:
                    run[1], run[3] = cp, 2
                    continue
        out.append([cp, cp, delta, 1])
    return out


def hexcp(cp):
    return f"0x{cp:X}"


def emit_rows(items, indent="    ", width=100):
    lines, line = [], indent
    for item in items:
        piece = item + ","
        if len(line) + len(piece) + 1 > width and line.strip():
            lines.append(line.rstrip())
            line = indent
        line += piece + " "
    if line.strip():
        lines.append(line.rstrip())
    return "\n".join(lines)


def range_table(name, codepoints, why):
    rows = [f"{{{hexcp(a)}, {hexcp(b)}}}" for a, b in ranges(codepoints)]
    return (f"// {why}\n"
            f"constexpr Range {name}Data[] = {{\n{emit_rows(rows)}\n}};\n"
            f"const std::span<const Range> {name}{{{name}Data}};\n")


def run_table(name, mapping, why):
    rows = [f"{{{hexcp(a)}, {hexcp(b)}, {d}, {s}}}" for a, b, d, s in runs(mapping)]
    return (f"// {why}\n"
            f"constexpr CaseRun {name}Data[] = {{\n{emit_rows(rows)}\n}};\n"
            f"const std::span<const CaseRun> {name}{{{name}Data}};\n")


def full_table(name, mapping, why):
    rows = []
    for cp in sorted(mapping):
        to = mapping[cp] + [0] * (3 - len(mapping[cp]))
        rows.append(f"{{{hexcp(cp)}, {{{', '.join(hexcp(c) for c in to)}}}}}")
    return (f"// {why}\n"
            f"constexpr FullCase {name}Data[] = {{\n{emit_rows(rows)}\n}};\n"
            f"const std::span<const FullCase> {name}{{{name}Data}};\n")


def main():
    letter = category_set(lambda c: c[0] == "L")
    number = category_set(lambda c: c[0] == "N")
    mark = category_set(lambda c: c in ("Mn", "Mc", "Me"))
    control = category_set(lambda c: c in ("Cc", "Zl", "Zp", "Cf"))
    control -= FORMAT_EXTEND | PREPENDED_CONCATENATION_MARKS

    # Cased = Lowercase | Uppercase | Lt; str.islower/isupper of one code point
    # read exactly the Lowercase and Uppercase properties.
    cased = {cp for cp, ch in chars()
             if ch.islower() or ch.isupper() or unicodedata.category(ch) == "Lt"}
    # Case_Ignorable is only visible through str.lower()'s final sigma rule:
    # "AxΣ" ends in ς when x is skipped or cased, "xΣ" when x is cased and not
    # skipped, so the difference is exactly the skipped ones.
    case_ignorable = {cp for cp, ch in chars()
                      if sigma_is_final("A" + ch + "\u03A3") and not sigma_is_final(ch + "\u03A3")}

    lower, lower_full = case_tables(str.lower)
    upper, upper_full = case_tables(str.upper)

    parts = [
        f"// Generated from Python {sys.version_info[0]}.{sys.version_info[1]}'s unicodedata "
        f"(Unicode {unicodedata.unidata_version}); do not edit.\n"
        "// Regenerate with: python3 scripts/gen_unicode_tables.py\n"
        "#include \"document/unicode_text.h\"\n\n"
        "namespace tovik::unicode::detail {\n",
        range_table("letterRanges", letter, "General_Category L*"),
        range_table("numberRanges", number, "General_Category N*"),
        range_table("markRanges", mark, "General_Category Mn, Mc, Me"),
        range_table("whiteSpaceRanges", WHITE_SPACE, "White_Space"),
        range_table("controlRanges", control,
                    "Grapheme_Cluster_Break=Control: Cc, Zl, Zp and Cf except ZWNJ, ZWJ,\n"
                    "// tags and prepended concatenation marks"),
        range_table("prependRanges", PREPEND, "Grapheme_Cluster_Break=Prepend"),
        range_table("extendedPictographicRanges", EXTENDED_PICTOGRAPHIC,
                    "Extended_Pictographic, approximated by blocks"),
        range_table("casedRanges", cased, "Cased (for the final sigma)"),
        range_table("caseIgnorableRanges", case_ignorable, "Case_Ignorable (for the final sigma)"),
        run_table("lowerRuns", lower, "Lower-case mappings to a single code point"),
        run_table("upperRuns", upper, "Upper-case mappings to a single code point"),
        full_table("lowerFull", lower_full, "Lower-case mappings to several code points"),
        full_table("upperFull", upper_full, "Upper-case mappings to several code points"),
        "}  // namespace tovik::unicode::detail\n",
    ]
    OUTPUT.write_text("\n".join(parts))
    print(f"wrote {OUTPUT}")


if __name__ == "__main__":
    main()
