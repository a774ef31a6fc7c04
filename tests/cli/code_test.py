"""Runs `kestle-bv --code` without a display: the listings of the copies where
--line-offset places the block, of loaded copies too, and their document;
what cannot be is refused before anything is placed."""

import json

import pytest

REFUSED = ("--code prints the copies' listings and runs nothing: it cannot go with /B, /V, "
           "--duel, --compare or --sweep, and ")


def test_listings_at_a_placement(headless, work):
    # At line offset 48 the block's first Ulk copy starts 12 bytes into a
    # line, so its SETL straddles the 16-byte boundary.
    (work / "mine.txt").write_text("MyMax: 39 D0 0F 4C C2 C3\n")
    code, output, errors = headless.run(work, "--code=Max_Ulk_Pas_1_a,MyMax_b",
                                        "--line-offset=48", "--candidates=mine.txt",
                                        "--json=code.json", timeout=60)
    assert code == 0, f"exit {code}: {errors}"
    assert errors == ""
    text = output.decode()
    first, second = text.split("\n\n")
    lines = first.splitlines()
    assert lines[0].startswith("Max_Ulk_Pas_1_a at 0x"), lines[0]
    assert lines[0].endswith(": 16 bytes, 8 instructions, 1 line touched"), lines[0]
    assert lines[1] == "  address   off  bytes                 instruction"
    assert [line[17:] for line in lines[2:] if not line.startswith("  ---")] == [
        "3b d0                 cmp edx, eax",
        "0f 9c c1              setl cl  <- straddles a 16-byte boundary",
        "83 e1 7f              and ecx, 0x7f",
        "49                    dec ecx",
        "2b d0                 sub edx, eax",
        "23 ca                 and ecx, edx",
        "03 c1                 add eax, ecx",
        "c3                    ret"], first
    assert second.startswith("MyMax_b at 0x"), second
    assert " in its line: 6 bytes, 3 instructions" in second, second
    assert "cmovl eax, edx" in second, second
    # The document holds what the text shows.
    document = json.loads((work / "code.json").read_text())
    assert document["format"] == "kestle-bv code"
    assert document["placement"] == "line offset 48"
    assert document["blockOffsetMod64"] == 48
    assert [copy["name"] for copy in document["copies"]] == ["Max_Ulk_Pas_1_a", "MyMax_b"]
    ulk = document["copies"][0]
    assert ulk["offsetMod64"] == 12 and ulk["length"] == 16 and ulk["linesTouched"] == 1
    assert ulk["bestSliceCyclesPerCall"] is None
    # A loaded copy b lies 4 bytes past a multiple of 16.
    assert document["copies"][1]["offsetMod64"] % 16 == 4
    assert ulk["lines"][1] == {"address": ulk["address"] + 2, "offsetMod64": 14,
                               "bytes": "0f 9c c1", "instruction": "setl cl",
                               "boundaryBefore": None, "straddles": 16}
    assert sorted(p.name for p in work.iterdir()) == ["code.json", "mine.txt"], "a log was written"


def test_all_copies_in_att_syntax(headless, work):
    code, output, errors = headless.run(work, "--code", "--syntax=att", timeout=60)
    assert code == 0, f"exit {code}: {errors}"
    listings = output.decode().split("\n\n")
    assert len(listings) == 24
    assert all("retl" in listing for listing in listings)


@pytest.mark.parametrize("arguments, message", [
    (["--code", "-B"], REFUSED + "/B was given"),
    (["--code", "/v", "--duel=Max_ZRN_IA32_1_a,Max_ZRN_IA32_1_b"],
     REFUSED + "/V and --duel were given"),
    (["--code", "--compare", "log.txt"], REFUSED + "--compare was given"),
    (["--code=Max_ZRN_IA32_1_a,"],
     '--code=NAME,NAME prints the listings of the copies named, or of all with --code alone, '
     'not "--code=Max_ZRN_IA32_1_a,"'),
    (["--code", "--syntax=gas"],
     '--syntax takes intel or att, how --code writes the instructions, not "gas"'),
    (["--syntax=att"], "--syntax takes intel or att, how --code writes the instructions, and "
                       "--code was not given"),
    (["--code", "--line-offset=8"], "--line-offset takes 0, 16, 32 or 48, the candidate "
                                    "block's offset in a 64-byte line, not \"8\""),
    (["--code", "--json=Kestle_1.8.1_Benchmark_Dothan_L32_Own.txt"],
     'Cannot write file "Kestle_1.8.1_Benchmark_Dothan_L32_Own.txt": its name is that of a log '
     'of this program, whose blocks the write would replace.')])
def test_refused_before_anything_is_placed(headless, work, arguments, message):
    code, output, errors = headless.run(work, *arguments, timeout=60)
    assert code == 2, f"{arguments}: exit {code}: {errors}"
    assert errors == f"kestle-bv: {message}\n", f"{arguments}: {errors}"
    assert output == b""
    assert list(work.iterdir()) == [], "nothing was written"


def test_unknown_copy(headless, work):
    code, output, errors = headless.run(work, "--code=Max_ZRN_IA32_1_e", timeout=60)
    assert code == 2, f"exit {code}: {errors}"
    assert errors.startswith('kestle-bv: --code: there is no copy "Max_ZRN_IA32_1_e"; the '
                             'copies are Max_'), errors
    assert output == b""


def test_listing_of_a_routine_from_source(headless, work):
    # A C file and an assembly file are compiled by the user's compiler and
    # listed as loaded copies; a syntax error says the compiler's message.
    (work / "mymax.c").write_text(
        "__attribute__((regparm(2))) int MyMax(int a, int b) { return a > b ? a : b; }\n")
    (work / "asmmax.S").write_text(
        ".text\n.globl AsmMax\n.type AsmMax, @function\nAsmMax:\n"
        "cmp %eax, %edx\ncmovg %edx, %eax\nret\n.size AsmMax, . - AsmMax\n")
    code, output, errors = headless.run(work, "--code=MyMax_a,AsmMax_d", "--candidates=mymax.c",
                                        "--candidates=asmmax.S", timeout=60)
    if code != 0 and "cannot be started" in errors:
        pytest.skip(f"no compiler: {errors}")
    assert code == 0, f"exit {code}: {errors}"
    mine, asm = output.decode().split("\n\n")
    assert mine.startswith("MyMax_a at 0x"), mine
    assert mine.rstrip().endswith("ret"), mine
    assert asm.startswith("AsmMax_d at 0x") and " 6 bytes, 3 instructions" in asm, asm
    assert "cmovg eax, edx" in asm, asm
    assert sorted(p.name for p in work.iterdir()) == ["asmmax.S", "mymax.c"], "files were left"

    (work / "broken.c").write_text("int Broken(int a { return a; }\n")
    code, output, errors = headless.run(work, "--code", "--candidates=broken.c", timeout=60)
    assert code == 2, f"exit {code}: {errors}"
    assert errors.startswith('kestle-bv: Cannot compile "broken.c" ('), errors
    assert "broken.c:1:" in errors, errors
    assert output == b""
    assert sorted(p.name for p in work.iterdir()) == ["asmmax.S", "broken.c", "mymax.c"]
