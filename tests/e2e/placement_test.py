"""The candidate block moved from the Insight window, as a user moves it: the
address box after a Benchmark shows where the chosen copy lies now, and
as linked again shows the address of before."""

from insight_window import open_insight
from main_window import INFO_BOX

ADDRESS_BOX = (16, 72) + INFO_BOX
RTL_B = 1


def address_box_after_benchmark(program, index):
    return program.benchmark(index).region(*ADDRESS_BOX)


def choose_placement(program, window, steps):
    """Moves the Insight window's placement chooser by `steps` items, down
    when positive, each step a choice of its own."""
    program.x.focus(window)
    program.x.key("alt+b")
    program.x.key(*(["Down"] * steps if steps > 0 else ["Up"] * -steps))


def test_an_offset_chosen_in_the_insight_window_moves_the_benchmarked_copy(launch, x_server,
                                                                          work):
    program = launch(cwd=work)
    program.wait_for_main_window()
    linked = address_box_after_benchmark(program, RTL_B)

    window = open_insight(program)

    # As linked, then offsets 0, 16 and 32: the block is copied to 32.
    choose_placement(program, window, 3)
    at_32 = address_box_after_benchmark(program, RTL_B)
    assert at_32 != linked, "the address box shows the copy where the block lies now"

    choose_placement(program, window, -3)
    again = address_box_after_benchmark(program, RTL_B)
    assert again == linked, "as linked again, the address box shows the address of before"
    assert program.close() == 0, "the program ends cleanly"
