"""A scan releases the GIL while it sweeps, and stops on Ctrl-C (or any signal handler's exception)."""

import _thread
import signal
import threading
import time

import pytest

import vpscan

# Minutes of work on two threads: only an interruption ends it within the tests' time.
LONG_SCAN = {"points": 1000, "threads": 2}


def test_keyboard_interrupt_stops_a_long_scan():
    timer = threading.Timer(0.3, _thread.interrupt_main)
    start = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            vpscan.scan(**LONG_SCAN)
    finally:
        timer.cancel()
    assert time.monotonic() - start < 10.0
    # Nothing is left behind: the next scan is whole.
    assert len(vpscan.scan(points=6, slots=30).rows) > 0


class Alarm(Exception):
    pass


def raise_alarm(signum, frame):
    raise Alarm(signum)


def test_a_signal_handlers_exception_propagates():
    previous = signal.signal(signal.SIGALRM, raise_alarm)
    try:
        signal.setitimer(signal.ITIMER_REAL, 0.2)
        with pytest.raises(Alarm):
            vpscan.scan(**LONG_SCAN)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)


def test_another_thread_runs_during_a_scan():
    stamps = []
    stop = threading.Event()

    def busy():
        # Pure Python: it can only make progress while it holds the GIL.
        while not stop.is_set():
            stamps.append(time.perf_counter())

    worker = threading.Thread(target=busy)
    worker.start()
    try:
        start = time.perf_counter()
        vpscan.scan(points=160, threads=1)
        end = time.perf_counter()
    finally:
        stop.set()
        worker.join()
    assert end - start > 0.1, "the scan was too short to tell"
    inside = [t for t in stamps if start + 0.02 < t < end - 0.02]
    assert len(inside) > 1000
