"""Queue benchmark driver (see run.sh)."""
import os
import resource
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

CLI = os.path.abspath(sys.argv[1])
REPS = int(os.environ.get("REPS", "3"))
SIZE_MB = int(os.environ.get("SIZE_MB", "1024"))
SMALL = int(os.environ.get("SMALL", "1000"))
TLS = os.environ.get("TLS", "0") == "1"
USER, PASSWORD = "tovrelftp", "tovrel-test-pw"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_certificate(work):
    key, cert = os.path.join(work, "key.pem"), os.path.join(work, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=127.0.0.1", "-keyout", key, "-out", cert], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return key, cert


def start_vsftpd(root, work):
    empty = os.path.join(work, "empty")
    os.mkdir(empty, 0o555)
    port = free_port()
    tls = ""
    if TLS:
        key, cert = make_certificate(work)
        tls = f"""ssl_enable=YES
rsa_cert_file={cert}
rsa_private_key_file={key}
force_local_logins_ssl=YES
force_local_data_ssl=YES
require_ssl_reuse=NO
ssl_ciphers=HIGH
"""
    conf = os.path.join(work, "vsftpd.conf")
    with open(conf, "w") as f:
        f.write(f"""listen=YES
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
max_per_ip=50
{tls}""")
    os.chmod(conf, 0o600)
    proc = subprocess.Popen(["/usr/sbin/vsftpd", conf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return proc, port
        except OSError:
            time.sleep(0.05)
    raise SystemExit("vsftpd did not start")


def measure(cmd, env=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def main():
    work = tempfile.mkdtemp(prefix="tovrel-bench-queue-")
    os.chmod(work, 0o755)  # the FTP user must reach its root below it
    root = os.path.join(work, "root")
    local = os.path.join(work, "local")
    config = os.path.join(work, "config")
    for d in (os.path.join(root, "small"), os.path.join(root, "upload"), os.path.join(local, "small"), config):
        os.makedirs(d)
    with open(os.path.join(root, "big.bin"), "wb") as f:
        chunk = os.urandom(1 << 20)
        for _ in range(SIZE_MB):
            f.write(chunk)
    for i in range(SMALL):
        data = os.urandom(4096)
        for folder in (os.path.join(root, "small"), os.path.join(local, "small")):
            with open(os.path.join(folder, f"f{i:04}.bin"), "wb") as f:
                f.write(data)
    shutil.copy(os.path.join(root, "big.bin"), os.path.join(local, "up.bin"))
    subprocess.run(["chown", "-R", USER, root], check=True)
    server, port = start_vsftpd(root, work)

    base = f"ftp://{USER}:{PASSWORD}@127.0.0.1:{port}"
    env = dict(os.environ, XDG_CONFIG_HOME=config, HOME=work)
    queue = os.path.join(work, "queue.xml")
    out = os.path.join(work, "out")
    tls_add = ["--tls"] if TLS else []
    lftp_tls = "set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:verify-certificate no;" if TLS else ""
    lftp_open = (f"{lftp_tls} set ftp:passive-mode on; set xfer:clobber on; "
                 f"open -u {USER},{PASSWORD} -p {port} 127.0.0.1;")
    curl_tls = ["--ssl-reqd", "-k"] if TLS else []

    def lftp(script):
        return ["lftp", "-c", lftp_open + " " + script]

    def clean():
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        shutil.rmtree(os.path.join(root, "upload"), ignore_errors=True)
        os.makedirs(os.path.join(root, "upload"))
        shutil.chown(os.path.join(root, "upload"), USER)
        if os.path.exists(queue):
            os.remove(queue)

    def queue_case(*add):
        # Filling the queue file is set-up; only "queue run" is timed.
        def prepare():
            subprocess.run([CLI, "queue", "add", queue, *tls_add, *add], check=True, env=env,
                           stdout=subprocess.DEVNULL)
        return prepare, [CLI, "queue", "run", queue, "--max", "3", "--exists", "overwrite"]

    small_cases = {
        f"{SMALL} x 4 KiB download": {
            "tovrel -3": queue_case("--get", f"{base}/small/", out),
            "lftp -P3": (None, lftp(f"mirror -P 3 small {out}/small")),
            "lftp -P1": (None, lftp(f"mirror -P 1 small {out}/small")),
        },
        f"{SMALL} x 4 KiB upload": {
            "tovrel -3": queue_case("--put", os.path.join(local, "small"), f"{base}/upload/"),
            "lftp -P3": (None, lftp(f"mirror -R -P 3 {local}/small upload/small")),
            "lftp -P1": (None, lftp(f"mirror -R -P 1 {local}/small upload/small")),
        },
    }
    big_cases = {
        f"{SIZE_MB} MiB download": {
            "tovrel": queue_case("--get", f"{base}/big.bin", out),
            "curl": (None, ["curl", "-s", *curl_tls, "-o", f"{out}/big.bin", f"{base}/big.bin"]),
            "lftp": (None, lftp(f"get big.bin -o {out}/big.bin")),
        },
        f"{SIZE_MB} MiB upload": {
            "tovrel": queue_case("--put", os.path.join(local, "up.bin"), f"{base}/upload/"),
            "curl": (None, ["curl", "-s", *curl_tls, "-T", os.path.join(local, "up.bin"), f"{base}/upload/up.bin"]),
            "lftp": (None, lftp(f"put {local}/up.bin -o upload/up.bin")),
        },
    }
    cases = {**small_cases, **big_cases}
    results = {}
    try:
        for case, tools in cases.items():
            for _ in range(REPS):
                for tool, (prepare, cmd) in tools.items():
                    clean()
                    if prepare:
                        prepare()
                    results.setdefault((case, tool), []).append(measure(cmd, env))
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)

    print(f"REPS={REPS} SIZE_MB={SIZE_MB} SMALL={SMALL} TLS={int(TLS)} (medians)")
    print(f"{'case':22} {'tool':9} {'seconds':>8} {'rate':>12} {'CPU s':>7} {'ratio':>24}")
    for case, tools in cases.items():
        med = {t: (statistics.median(w for w, _ in results[(case, t)]),
                   statistics.median(c for _, c in results[(case, t)])) for t in tools}
        small = "4 KiB" in case
        peers = [t for t in tools if not t.startswith("tovrel")]
        for tool in tools:
            wall, cpu = med[tool]
            rate = f"{SMALL / wall:8.0f} f/s" if small else f"{SIZE_MB / wall:7.1f} MB/s"
            ratio = ""
            if tool.startswith("tovrel"):
                if small:
                    ratio = " ".join(f"{med[p][0] / wall:.2f}x {p}" for p in peers)
                else:
                    best = min(peers, key=lambda p: med[p][0])
                    ratio = f"{med[best][0] / wall:.2f}x {best} (faster)"
            print(f"{case:22} {tool:9} {wall:8.2f} {rate:>12} {cpu:7.2f} {ratio:>24}")


if __name__ == "__main__":
    main()
