"""Transfer benchmark driver (see run.sh).

Every row runs REPS times, the tools alternating within each repetition so
that a slow phase of the machine hits all of them alike. Reported per tool:
the median wall time, MB/s (MiB per second), CPU seconds (user + system of
the tool and its children) per GiB, the peak resident set size, and the
ratio to each peer (above 1: faster than that peer).
"""
import os
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from ftpbench import (PASSWORD, USER, make_certificate, make_fixture, measure,  # noqa: E402
                      start_vsftpd, tls_settings, wanted)

CLI = os.path.abspath(sys.argv[1])
REPS = int(os.environ.get("REPS", "5"))
SIZE_MB = int(os.environ.get("SIZE_MB", "1024"))
SMALL = int(os.environ.get("SMALL", "1000"))
TLS_SMALL = int(os.environ.get("TLS_SMALL", "100"))
# Comma-separated substrings of row names; empty runs every row.
ONLY = [c for c in os.environ.get("CASES", "").split(",") if c]


def main():
    work, root, local = make_fixture("tovrel-bench-", SIZE_MB, max(SMALL, TLS_SMALL))
    tls_supported = "--tls" in subprocess.run([CLI, "--help"], capture_output=True, text=True).stdout
    servers = []
    try:
        server, port = start_vsftpd(root, work)
        servers.append(server)
        cases = plain_cases(port, local)
        if tls_supported:
            settings = tls_settings(*make_certificate(work, "localhost"), "ssl_tlsv1=NO", "ssl_sslv2=NO",
                                    "ssl_sslv3=NO", "require_ssl_reuse=YES")
            server, tls_port = start_vsftpd(root, work, "tls", settings)
            servers.append(server)
            cases.update(tls_cases(tls_port, local))
        cases = {name: case for name, case in cases.items() if wanted(name, ONLY)}
        results = run(cases, root, local)
    finally:
        for server in servers:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)
    report(cases, results)
    if not tls_supported:
        print("(no TLS rows: this tovrel-ftp-cli has no --tls)")


def lftp_script(port, tls):
    script = "set ftp:passive-mode on; set xfer:clobber on; set net:max-retries 1; "
    if tls:
        script += ("set ftp:ssl-force on; set ftp:ssl-protect-data on; set ftp:ssl-auth TLS; "
                   "set ssl:verify-certificate no; ")
    else:
        script += "set ftp:ssl-allow off; "
    return script + f"open -u {USER},{PASSWORD} -p {port} 127.0.0.1;"


def small_commands(base, curl_flags, lftp_open, count, local):
    small_dir = os.path.join(local, "small")
    names = [f"f{i:04}.bin" for i in range(count)]
    tls_flag = ["--tls"] if curl_flags else []
    return {
        "tovrel": [CLI, "get"] + tls_flag + sum([[f"{base}/small/{n}", os.path.join(small_dir, n)] for n in names], []),
        "curl": ["curl", "-s"] + curl_flags + sum([[f"{base}/small/{n}", "-o", os.path.join(small_dir, n)] for n in names], []),
        "lftp": ["lftp", "-c", lftp_open + f" lcd {small_dir}; cd small; mget " + " ".join(names)],
    }


def plain_cases(port, local):
    base = f"ftp://{USER}:{PASSWORD}@127.0.0.1:{port}"
    lftp_open = lftp_script(port, False)
    out_file = os.path.join(local, "out.bin")
    up = os.path.join(local, "up.bin")
    return {
        "download to /dev/null": {
            "tovrel": [CLI, "get", f"{base}/big.bin", "-"],
            "curl": ["curl", "-s", "-o", "/dev/null", f"{base}/big.bin"],
            "lftp": ["lftp", "-c", lftp_open + " get big.bin -o /dev/null"],
        },
        "download to file": {
            "tovrel": [CLI, "get", f"{base}/big.bin", out_file],
            "curl": ["curl", "-s", "-o", out_file, f"{base}/big.bin"],
            "lftp": ["lftp", "-c", lftp_open + f" get big.bin -o {out_file}"],
        },
        "upload": {
            "tovrel": [CLI, "put", up, f"{base}/upload/up.bin"],
            "curl": ["curl", "-s", "-T", up, f"{base}/upload/up.bin"],
            "lftp": ["lftp", "-c", lftp_open + f" put {up} -o upload/up.bin"],
        },
        f"{SMALL} x 4 KiB": small_commands(base, [], lftp_open, SMALL, local),
    }


def tls_cases(port, local):
    base = f"ftp://{USER}:{PASSWORD}@127.0.0.1:{port}"
    curl_tls = ["--ssl-reqd", "-k"]
    lftp_open = lftp_script(port, True)
    out_file = os.path.join(local, "out.bin")
    up = os.path.join(local, "up.bin")
    return {
        "TLS download to file": {
            "tovrel": [CLI, "get", "--tls", f"{base}/big.bin", out_file],
            "curl": ["curl", "-s"] + curl_tls + ["-o", out_file, f"{base}/big.bin"],
            "lftp": ["lftp", "-c", lftp_open + f" get big.bin -o {out_file}"],
        },
        "TLS upload": {
            "tovrel": [CLI, "put", "--tls", up, f"{base}/upload/up.bin"],
            "curl": ["curl", "-s"] + curl_tls + ["-T", up, f"{base}/upload/up.bin"],
            "lftp": ["lftp", "-c", lftp_open + f" put {up} -o upload/up.bin"],
        },
        f"TLS {TLS_SMALL} x 4 KiB": small_commands(base, curl_tls, lftp_open, TLS_SMALL, local),
    }


def clean(root, local):
    for p in (os.path.join(local, "out.bin"), os.path.join(root, "upload", "up.bin")):
        if os.path.exists(p):
            os.remove(p)
    small_dir = os.path.join(local, "small")
    shutil.rmtree(small_dir, ignore_errors=True)
    os.makedirs(small_dir)


def run(cases, root, local):
    results = {}
    for case, tools in cases.items():
        for _ in range(REPS):
            for tool, cmd in tools.items():
                clean(root, local)
                results.setdefault((case, tool), []).append(measure(cmd))
    return results


def megabytes(case):
    if "4 KiB" in case:
        return (TLS_SMALL if case.startswith("TLS") else SMALL) * 4096 / 2**20
    return SIZE_MB


def report(cases, results):
    print(f"REPS={REPS} SIZE_MB={SIZE_MB} SMALL={SMALL} TLS_SMALL={TLS_SMALL} (medians; MB = MiB)")
    print(f"{'case':24} {'tool':7} {'seconds':>8} {'MB/s':>8} {'CPU s/GiB':>10} {'peak MiB':>9} "
          f"{'vs curl':>8} {'vs lftp':>8}")
    for case, tools in cases.items():
        med = {}
        for tool in tools:
            runs = results[(case, tool)]
            med[tool] = tuple(statistics.median(r[i] for r in runs) for i in range(3))
        size_mb = megabytes(case)
        for tool in tools:
            wall, cpu, rss = med[tool]

            def ratio(peer):
                return med[peer][0] / wall if wall else 0

            print(f"{case:24} {tool:7} {wall:8.2f} {size_mb / wall:8.1f} {cpu / size_mb * 1024:10.2f} "
                  f"{rss / 1024:9.1f} {ratio('curl'):7.2f}x {ratio('lftp'):7.2f}x")


if __name__ == "__main__":
    main()
