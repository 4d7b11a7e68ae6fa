"""Transfer benchmark driver (see run.sh).

Every row runs REPS times, the tools alternating within each repetition so
that a slow phase of the machine hits all of them alike. Reported per tool:
the median wall time, MB/s (MiB per second), CPU seconds (user + system of
the tool and its children) per GiB, the peak resident set size, and the
ratio to each peer (above 1: faster than that peer).
"""
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

CLI = os.path.abspath(sys.argv[1])
REPS = int(os.environ.get("REPS", "5"))
SIZE_MB = int(os.environ.get("SIZE_MB", "1024"))
SMALL = int(os.environ.get("SMALL", "1000"))
TLS_SMALL = int(os.environ.get("TLS_SMALL", "100"))
# Comma-separated substrings of row names; empty runs every row.
ONLY = [c for c in os.environ.get("CASES", "").split(",") if c]
USER, PASSWORD = "tovrelftp", "tovrel-test-pw"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_certificate(work):
    cert = os.path.join(work, "cert.pem")
    key = os.path.join(work, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=localhost", "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def start_vsftpd(root, work, name, tls=None):
    empty = os.path.join(work, "empty")
    if not os.path.isdir(empty):
        os.mkdir(empty, 0o555)
    port = free_port()
    conf = os.path.join(work, f"vsftpd-{name}.conf")
    settings = f"""listen=YES
listen_ipv6=NO
background=NO
listen_address=127.0.0.1
listen_port={port}
seccomp_sandbox=NO
secure_chroot_dir={empty}
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
local_root={root}
chroot_local_user=YES
allow_writeable_chroot=YES
pasv_enable=YES
port_enable=YES
connect_from_port_20=NO
pam_service_name=vsftpd
xferlog_enable=NO
"""
    if tls:
        cert, key = tls
        settings += f"""ssl_enable=YES
rsa_cert_file={cert}
rsa_private_key_file={key}
force_local_logins_ssl=YES
force_local_data_ssl=YES
ssl_tlsv1=NO
ssl_sslv2=NO
ssl_sslv3=NO
require_ssl_reuse=YES
"""
    with open(conf, "w") as f:
        f.write(settings)
    os.chmod(conf, 0o600)
    proc = subprocess.Popen(["/usr/sbin/vsftpd", conf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return proc, port
        except OSError:
            time.sleep(0.05)
    raise SystemExit("vsftpd did not start")


def measure(cmd):
    """Runs one command, standard output to /dev/null; returns (wall s, CPU s,
    peak RSS KiB) of it and its children. GNU time forks the command from a
    small process: a child forked straight from Python would count Python's
    own resident size as its peak."""
    with tempfile.NamedTemporaryFile("r", prefix="tovrel-time-") as usage:
        with open(os.devnull, "wb") as null:
            start = time.perf_counter()
            rc = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", usage.name] + cmd,
                                stdout=null, stderr=null).returncode
            wall = time.perf_counter() - start
        if rc != 0:
            raise SystemExit(f"failed ({rc}): {' '.join(cmd)[:300]}")
        user, system, rss = usage.read().split()[-3:]
    return wall, float(user) + float(system), int(rss)


def wanted(case):
    return not ONLY or any(c in case for c in ONLY)


def main():
    work = tempfile.mkdtemp(prefix="tovrel-bench-")
    os.chmod(work, 0o755)  # the FTP user must reach its root below it
    root = os.path.join(work, "root")
    local = os.path.join(work, "local")
    os.makedirs(os.path.join(root, "small"))
    os.makedirs(os.path.join(root, "upload"))
    os.makedirs(local)
    big = os.path.join(root, "big.bin")
    with open(big, "wb") as f:
        chunk = os.urandom(1 << 20)
        for _ in range(SIZE_MB):
            f.write(chunk)
    for i in range(max(SMALL, TLS_SMALL)):
        with open(os.path.join(root, "small", f"f{i:04}.bin"), "wb") as f:
            f.write(os.urandom(4096))
    shutil.copy(big, os.path.join(local, "up.bin"))
    subprocess.run(["chown", "-R", USER, root], check=True)
    tls_supported = "--tls" in subprocess.run([CLI, "--help"], capture_output=True, text=True).stdout
    servers = []
    try:
        server, port = start_vsftpd(root, work, "plain")
        servers.append(server)
        cases = plain_cases(port, local)
        if tls_supported:
            server, tls_port = start_vsftpd(root, work, "tls", make_certificate(work))
            servers.append(server)
            cases.update(tls_cases(tls_port, local))
        cases = {name: case for name, case in cases.items() if wanted(name)}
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
