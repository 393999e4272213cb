"""The database load against isql running the tool's script, on one register, embedded and
through a Firebird server on 127.0.0.1 that this benchmark starts and stops.

Usage: database_bench.py MIGRAR_MEDICOS REGISTER [RUNS [SMALLER_REGISTER...]]
Prints one line per route with the median of RUNS runs (default 3) and the ratio to isql
over the same connection, then the direct load's peak resident memory for each register.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "database"))
import firebird  # noqa: E402
from firebird import Database  # noqa: E402


def timed(command, environment):
    start = time.monotonic()
    subprocess.run(command, check=True, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return time.monotonic() - start


def peak_memory(command, environment, folder):
    """The largest resident set of the command, in KiB (GNU time)."""
    report = os.path.join(folder, "time.txt")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command, check=True, env=environment,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    with open(report) as f:
        return int(f.read().split()[-1])


def main():
    cli, register = sys.argv[1:3]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    server = firebird.Server().start()
    folder = tempfile.mkdtemp(prefix="migrar-dbbench-")
    environment = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD=server.password)
    try:
        script = os.path.join(folder, "MedicosAtivos.sql")
        subprocess.run([cli, "-q", "-o", script, register], check=True)
        rows = sum(1 for line in open(script, "rb") if line.startswith(b"Insert"))
        print("register: %s, %d active doctors" % (os.path.basename(register), rows))
        count = 0
        # Firebird's default writes each page through to the disk (forced writes); many
        # servers run with it off. The tool never changes it: the benchmark measures both.
        for writes in ("forced writes on", "forced writes off"):
            for name, through_server in (("embedded", False), ("server on 127.0.0.1", True)):
                times = {"isql": [], "direct": []}
                for _ in range(runs):
                    for route in ("isql", "direct"):
                        count += 1
                        where = server.data_folder() if through_server else folder
                        database = Database(where, name="bench-%d.fdb" % count, server=server if through_server else None)
                        if writes.endswith("off"):
                            subprocess.run(["gfix", "-write", "async"] + database.credentials() + [database.connection()],
                                           check=True, env=environment)
                        if route == "isql":
                            command = [firebird.ISQL, "-q", "-bail", "-ch", "WIN1252"] + database.credentials() + \
                                      ["-i", script, database.connection()]
                        else:
                            command = [cli, "-q", "--database", database.connection(), register]
                        times[route].append(timed(command, environment))
                        assert database.count() == rows, (route, name)
                        os.remove(database.path)
                isql, direct = statistics.median(times["isql"]), statistics.median(times["direct"])
                print("%-18s %-20s isql %7.2f s   direct %6.2f s   %5.1f x faster" %
                      (writes, name, isql, direct, isql / direct))
        # Embedded, the database engine runs inside the program and its page cache grows
        # with the database; through the server, the program's own memory shows alone.
        for name, through_server in (("embedded", False), ("through the server", True)):
            for measured in sys.argv[4:] + [register]:
                count += 1
                where = server.data_folder() if through_server else folder
                database = Database(where, name="memory-%d.fdb" % count, server=server if through_server else None)
                print("direct load %-18s of %-14s largest resident set: %6d KiB" % (
                    name, os.path.basename(measured),
                    peak_memory([cli, "-q", "--database", database.connection(), measured], environment, folder)))
                os.remove(database.path)
    finally:
        server.remove()


if __name__ == "__main__":
    main()
