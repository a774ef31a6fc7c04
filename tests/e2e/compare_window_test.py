"""The Compare window as a user reaches it: Ctrl+I opens the Insight window,
its Compare Logs button the Compare window, whose file dialog takes two logs
of two machines at once; the table then holds both, and its Markdown export
names them. Real keys on Xvfb."""

from common import wait_for, wait_for_file

EPYC_LOG = (
    b'[22 Dec 2026 07:12:12] Running "kestle-bv" benchmark version 1.8.1 with compiler settings: '
    b'"R- Q- O+".\r\n'
    b'OS: "Debian GNU/Linux 12 (bookworm)". CPU :"AMD EPYC (AuthenticAMD, type 0, family 0AF, '
    b'model 01, stepping 1), 2445.4 MHz, 15 CPU cores, 1 physical CPUs / AMD MMX SSE SSE2 SSE3".\r\n'
    b"Max_Ulk_IA32_1_b\tC\t853\r\nMax_ZRN_IA32_1_b\t0\t857\r\n\r\n")
NORTHWOOD_LOG = (
    b'[22.12.2026 14:05:09] Running "kestle-bv" benchmark version 1.8.1 with compiler settings: '
    b'"R- Q- O+".\r\n'
    b'OS: "Linux 6.1". CPU :"Pentium 4 [Northwood] (GenuineIntel, type 0, family 00F, model 02, '
    b'stepping 9), 2793.4 MHz, 2 logical CPUs, 1 physical CPUs / Intel MMX SSE SSE2".\r\n'
    b"Max_Ulk_IA32_1_b\tC\t2000\r\nMax_ZRN_IA32_1_b\t0\t1714\r\n\r\n")


def focus_and_type(x_server, window, *keys):
    x_server.focus(window)
    x_server.key(*keys)


def test_compare_window_opened_with_two_logs_shows_both_machines(launch, x_server, work):
    (work / "Kestle_1.8.1_Benchmark_Epyc.txt").write_bytes(EPYC_LOG)
    (work / "Kestle_1.8.1_Benchmark_Northwood.txt").write_bytes(NORTHWOOD_LOG)
    program = launch(cwd=work)
    program.wait_for_main_window()

    focus_and_type(x_server, program.window, "ctrl+i")
    insight = program.new_window()
    assert x_server.window_name(insight) == "Insight", x_server.window_name(insight)
    focus_and_type(x_server, insight, "alt+m")
    compare = program.new_window(known=[insight])
    assert x_server.window_name(compare) == "Compare Logs", x_server.window_name(compare)

    focus_and_type(x_server, compare, "alt+o")
    dialog = program.new_window(known=[insight, compare])
    x_server.focus(dialog)
    x_server.type_text('"Kestle_1.8.1_Benchmark_Epyc.txt" "Kestle_1.8.1_Benchmark_Northwood.txt"')
    x_server.key("Return")
    program.wait_window_gone(dialog)
    wait_for(lambda: x_server.window_name(compare) == "Compare Logs: 2 columns", 20,
             "the two machines' columns in the title")

    exported = work / "comparison.md"
    focus_and_type(x_server, compare, "alt+m")
    dialog = program.new_window(known=[insight, compare])
    x_server.focus(dialog)
    x_server.type_text(str(exported))
    x_server.key("Return")
    wait_for_file(exported)
    with open(exported, encoding="latin-1") as table:
        header = table.readline()
    assert header.startswith("| Candidate | AMD EPYC (AuthenticAMD, type 0, family 0AF"), header
    assert "| Pentium 4 [Northwood] (GenuineIntel, type 0, family 00F" in header, header
    # The logs are only read.
    assert (work / "Kestle_1.8.1_Benchmark_Epyc.txt").read_bytes() == EPYC_LOG, \
        "the log was left as it was"
