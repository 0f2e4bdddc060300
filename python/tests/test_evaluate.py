"""evaluate(): every field of every point is the record vpexplore point prints; broadcasting; errors."""

import numpy as np
import pytest

import vpscan
from conftest import assert_same_bits, vpexplore

# (a_0, b_0, beta_0, beta_1, gamma_0): the edges 0 and 1, the moment's four cases (a zero, b zero,
# a equal to b within 1e-10, general) in both components, and pairs just either side of that tolerance.
POINTS = [
    (0.0, 0.0, 0.0, 0.0, 0.0),
    (1.0, 1.0, 1.0, 1.0, 1.0),
    (0.0, 1.0, 0.5, 0.5, 0.5),
    (1.0, 0.0, 0.0, 1.0, 1.0),
    (0.0, 0.3, 0.25, 0.75, 0.1),
    (0.6, 0.0, 0.9, 0.2, 0.7),
    (0.4, 0.4, 0.3, 0.6, 0.5),
    (0.4, 0.4 + 5e-11, 0.3, 0.6, 0.5),
    (0.4, 0.4 + 2e-10, 0.3, 0.6, 0.5),
    (0.7, 0.7 - 1e-7, 0.8, 0.1, 0.2),
    (0.7071067811865476, 0.7071067811865475, 0.5, 0.5, 0.5),
    (0.010101010101010102, 0.0, 0.6666666666666666, 1.0, 1.0),
    (0.123456789, 0.987654321, 0.31415926, 0.27182818, 0.61803398),
    (1e-300, 5e-324, 1e-10, 1.0 - 1e-16, 0.5),
]


def point_record(point, pairing, moment):
    """The record `vpexplore point` prints for the point, as one RECORD_DTYPE element."""
    text = vpexplore("point", *("%.17g" % x for x in point), "--pairing", pairing, "--moment", moment)
    fields = dict(line.split("\t") for line in text.splitlines())
    assert tuple(fields) == vpscan.RECORD_DTYPE.names
    return np.array(tuple(float(fields[name]) for name in vpscan.RECORD_DTYPE.names), dtype=vpscan.RECORD_DTYPE)


@pytest.mark.parametrize("pairing", ["direct", "crossed"])
@pytest.mark.parametrize("moment", ["strict", "accurate"])
def test_table_equals_vpexplore_point(pairing, moment):
    columns = np.array(POINTS).T
    records = vpscan.evaluate(*columns, pairing=pairing, moment=moment)
    expected = np.concatenate([point_record(p, pairing, moment).reshape(1) for p in POINTS])
    assert_same_bits(records, expected)


def test_broadcasting_shapes_and_values():
    a_0 = np.linspace(0.0, 1.0, 3).reshape(3, 1)
    gamma_0 = np.array([0.0, 0.25, 0.5, 1.0])
    records = vpscan.evaluate(a_0, 0.5, [0.2], 0.9, gamma_0, pairing="crossed")
    assert records.shape == (3, 4)
    for i in range(3):
        for j in range(4):
            assert_same_bits(records[i, j], vpscan.evaluate(a_0[i, 0], 0.5, 0.2, 0.9, gamma_0[j], pairing="crossed"))
    assert vpscan.evaluate(0, 1, 0.5, 0.5, 0.5).shape == ()
    assert vpscan.evaluate(np.zeros((2, 0)), 0, 0, 0, 0).shape == (2, 0)


def test_any_layout_and_number_type():
    grid = np.random.default_rng(7).random((5, 6, 8))
    expected = vpscan.evaluate(*grid)
    strided = np.random.default_rng(8).random((5, 6, 16))[:, :, ::2]
    assert_same_bits(vpscan.evaluate(*strided), vpscan.evaluate(*np.ascontiguousarray(strided)))
    fortran = [np.asfortranarray(x) for x in grid]
    assert_same_bits(vpscan.evaluate(*fortran), expected)
    singles = [x.astype(np.float32) for x in grid]
    assert_same_bits(vpscan.evaluate(*singles), vpscan.evaluate(*[x.astype(np.float64) for x in singles]))
    assert_same_bits(vpscan.evaluate([0, 1], [1, 0], 1, np.uint8(0), np.array([1, 0], dtype=np.int16)),
                     vpscan.evaluate([0.0, 1.0], [1.0, 0.0], 1.0, 0.0, [1.0, 0.0]))


@pytest.mark.parametrize(
    "arguments, message",
    [
        (([0.0, 0.5, 1.5], 0, 0, 0, 0), r"a_0\[2\] = 1.5 is outside \[0, 1\]"),
        ((0, [[0.0, 1.0], [np.nan, 0.5]], 0, 0, 0), r"b_0\[1, 0\] is NaN"),
        ((0, 0, -0.25, 0, 0), r"beta_0 = -0.25 is outside \[0, 1\]"),
        ((0, 0, 0, [0.0, np.inf], 0), r"beta_1\[1\] is infinity"),
        ((0, 0, 0, 0, -np.inf), r"gamma_0 is -infinity"),
        ((0, 0, 0, 0, np.nextafter(1.0, 2.0)), r"gamma_0 = 1.0000000000000002 is outside"),
        (([0, 0], [0, 0, 0], 0, 0, 0), r"shapes do not broadcast: a_0 \(2,\), b_0 \(3,\)"),
    ],
)
def test_bad_inputs_name_the_argument_and_index(arguments, message):
    with pytest.raises(ValueError, match=message):
        vpscan.evaluate(*arguments)


# Anything but real floating or integer numbers is refused before it is converted: complex numbers
# would lose their imaginary part, strings and timedeltas would be parsed or counted as numbers.
NOT_REAL = [
    None,
    "0.5",
    b"0.5",
    0.5 + 0j,
    np.array([0.25, 0.5], dtype=complex),
    np.array(["0.5", "0.25"], dtype=object),
    np.array(["0.5"]),
    np.array([1, 2], dtype="timedelta64[ns]"),
    np.zeros(2, dtype=[("x", float)]),
    True,
    np.array([True, False]),
    [0.5, None],
    [[0.5], [0.25, 0.125]],
]


@pytest.mark.parametrize("value", NOT_REAL, ids=range(len(NOT_REAL)))
def test_inputs_that_are_not_real_numbers_raise_type_error(value):
    with pytest.raises(TypeError, match=r"^gamma_0: expected real numbers in \[0, 1\]"):
        vpscan.evaluate(0.5, 0.5, 0.5, 0.5, value)


@pytest.mark.parametrize("keyword, value, error", [("pairing", "diagonal", ValueError), ("moment", "exact", ValueError),
                                                   ("moment", 1, TypeError), ("pairing", None, TypeError)])
def test_bad_modes(keyword, value, error):
    with pytest.raises(error, match="^" + keyword + ": expected"):
        vpscan.evaluate(0, 0, 0, 0, 0, **{keyword: value})


def test_signed_zero_is_kept():
    record = vpscan.evaluate(-0.0, 0.5, 0.5, 0.5, 0.5)
    assert np.signbit(record["a_0"])
    assert_same_bits(record, point_record((-0.0, 0.5, 0.5, 0.5, 0.5), "direct", "strict"))
