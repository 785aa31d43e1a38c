#!/usr/bin/env python3
"""Brindle tests - writes the log samples the pattern-suggestion suite measures, each line with its template.

Nine kinds of system log, about 2,000 lines each, from a fixed seed: an Apache
access log (combined format), an Apache error log, HDFS data-node and name-node
lines, Linux syslog, OpenSSH's sshd, a ZooKeeper-style Java log, a Windows
CBS-style servicing log, an Android health app's log with | separators, and a
Proxifier-style proxy log. The message templates are those such systems print;
every field that varies from line to line (times, ids, addresses, user and
host names, paths, counts) is drawn at random.

For each kind K it writes K.log and K.templates: line n of K.templates is the
template of line n of K.log, the line with each varying field written <*>.

  tests/suggest/samples/make_samples.py [--lines 2000] [--seed 24] [OUTPUT_DIR]
"""
import argparse
import pathlib
import random
import re

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]


class Gen:
    def __init__(self, rng):
        self.r = rng
        self.ips = ["%d.%d.%d.%d" % (rng.randint(1, 223), rng.randint(0, 255), rng.randint(0, 255), rng.randint(1, 254))
                    for _ in range(300)]

    def ip(self):
        return self.r.choice(self.ips)

    def pick(self, items, weights=None):
        return self.r.choices(items, weights=weights)[0]

    def num(self, lo, hi):
        return str(self.r.randint(lo, hi))

    def hexs(self, digits):
        return "%0*x" % (digits, self.r.getrandbits(4 * digits))


def fill(gen, template, fields):
    """The line and its template: each {name} drawn by fields[name](), and written <*> in the template."""
    parts, pattern = [], []
    pos = 0
    for m in re.finditer(r"\{(\w+)\}", template):
        parts.append(template[pos:m.start()])
        pattern.append(template[pos:m.start()])
        parts.append(fields[m.group(1)]())
        pattern.append("<*>")
        pos = m.end()
    parts.append(template[pos:])
    pattern.append(template[pos:])
    return "".join(parts), "".join(pattern)


def write_kind(out_dir, name, lines, gen, header, header_fields, templates, fields):
    """templates: (weight, message); header: the line's start, fields in braces."""
    all_fields = dict(header_fields)
    all_fields.update(fields)
    weights = [w for w, _ in templates]
    rows = []
    for _ in range(lines):
        _, message = gen.r.choices(templates, weights=weights)[0]
        rows.append(fill(gen, header + message, all_fields))
    (out_dir / (name + ".log")).write_text("".join(l + "\n" for l, _ in rows), encoding="utf-8")
    (out_dir / (name + ".templates")).write_text("".join(t + "\n" for _, t in rows), encoding="utf-8")


class Clock:
    """A time that moves forward by a few seconds a line."""

    def __init__(self, rng, start):
        self.r, self.t = rng, start

    def tick(self, most=30):
        self.t += self.r.randint(0, most)
        return self.t


def access_log(out, n, g):
    clock = Clock(g.r, 0)
    paths = ["/", "/index.html", "/favicon.ico", "/robots.txt", "/css/site.css", "/js/app.js", "/img/logo.png",
             "/about", "/contact", "/blog", "/login", "/search"]
    paths += ["/blog/%d/%s" % (g.r.randint(2019, 2026), w) for w in ("hello", "release-notes", "scanf", "logs")]
    paths += ["/api/v1/items/%d" % g.r.randint(1, 9999) for _ in range(40)] + ["/wp-login.php", "/.env"]
    agents = ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36",
              "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_2) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Safari/605.1.15",
              "Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0",
              "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
              "curl/7.88.1", "python-requests/2.31.0", "Wget/1.21.3", "-"]
    referers = ["-"] * 6 + ["https://www.google.com/", "https://example.org/blog", "https://example.org/"]

    def when():
        t = clock.tick(20)
        return "%02d/Dec/2026:%02d:%02d:%02d +0000" % (1 + t // 86400 % 28, t // 3600 % 24, t // 60 % 60, t % 60)

    def status_bytes():
        s = g.pick(["200", "200", "200", "200", "304", "404", "301", "500"])
        return s + " " + ("-" if s == "304" else g.num(0, 90000))
    fields = {"ip": g.ip, "when": when, "user": lambda: g.pick(["-", "alice", "bob", "carol", "dave"], [90, 3, 3, 2, 2]),
              "method": lambda: g.pick(["GET", "POST", "HEAD", "PUT"], [85, 10, 3, 2]), "path": lambda: g.pick(paths),
              "ver": lambda: g.pick(["1.1", "1.0", "2.0"], [80, 5, 15]), "sb": status_bytes,
              "ref": lambda: g.pick(referers), "ua": lambda: g.pick(agents)}
    templates = [(96, '{ip} - {user} [{when}] "{method} {path} HTTP/{ver}" {sb} "{ref}" "{ua}"'),
                 (3, '{ip} - - [{when}] "-" 408 0 "-" "-"'),
                 (1, '{ip} - - [{when}] "\\x16\\x03\\x01\\x00\\xa5\\x01\\x00\\x00\\xa1\\x03\\x03" 400 226 "-" "-"')]
    write_kind(out, "apache_access", n, g, "", {}, templates, fields)


def apache_error(out, n, g):
    clock = Clock(g.r, 3 * 86400 + 4 * 3600)

    def when():
        t = clock.tick(40)
        d = t // 86400
        return "%s Dec %02d %02d:%02d:%02d 2005" % (DAYS[d % 7], 1 + d, t // 3600 % 24, t // 60 % 60, t % 60)
    dirs = ["/var/www/html/", "/var/www/html/icons/", "/var/www/html/manual/"]
    files = ["/var/www/html/%s" % f for f in ("favicon.ico", "robots.txt", "sumthin", "phpMyAdmin", "admin.php",
                                               "scripts/setup.php", "MSOffice/cltreq.asp", "_vti_bin/owssvr.dll")]
    fields = {"when": when, "pid": lambda: g.num(1000, 32000), "slot": lambda: g.num(6, 12), "ip": g.ip,
              "state": lambda: g.pick(["6", "7", "8"]), "dir": lambda: g.pick(dirs), "file": lambda: g.pick(files),
              "n": lambda: g.num(0, 9), "cgi": lambda: "/var/www/cgi-bin/" + g.pick(["awstats.pl", "test.cgi", "php"])}
    templates = [(30, "[notice] jk2_init() Found child {pid} in scoreboard slot {slot}"),
                 (25, "[notice] workerEnv.init() ok /etc/httpd/conf/workers2.properties"),
                 (20, "[error] mod_jk child workerEnv in error state {state}"),
                 (5, "[error] [client {ip}] Directory index forbidden by rule: {dir}"),
                 (4, "[error] jk2_init() Can't find child {pid} in scoreboard"),
                 (4, "[error] mod_jk child init {n} -{n}"),
                 (6, "[error] [client {ip}] File does not exist: {file}"),
                 (2, "[error] [client {ip}] script not found or unable to stat: {cgi}"),
                 (1, "[notice] caught SIGTERM, shutting down"),
                 (1, "[notice] Digest: generating secret for digest authentication ..."),
                 (1, "[notice] Digest: done"),
                 (1, "[warn] child process {pid} still did not exit, sending a SIGTERM"),
                 (1, "[notice] Apache/2.0.49 (Fedora) configured -- resuming normal operations")]
    write_kind(out, "apache_error", n, g, "[{when}] ", {}, templates, fields)


def hdfs(out, n, g):
    clock = Clock(g.r, 20 * 3600)

    def stamp():
        t = clock.tick(5)
        return "0811%02d %02d%02d%02d" % (9 + t // 86400, t // 3600 % 24, t // 60 % 60, t % 60)
    blk = lambda: "blk_" + ("-" if g.r.random() < 0.5 else "") + str(g.r.getrandbits(63))
    node = lambda: "10.251.%d.%d" % (g.r.randint(0, 255), g.r.randint(1, 254))
    fields = {"blk": blk, "node": node, "port": lambda: g.num(30000, 60000), "n": lambda: g.num(0, 2),
              "size": lambda: g.pick(["67108864", str(g.r.randint(1000, 67108863))], [80, 20]),
              "task": lambda: "/user/root/rand/_temporary/_task_200811092030_0001_m_%06d_0/part-%05d" % (
                  g.r.randint(0, 2000), g.r.randint(0, 2000)),
              "sub": lambda: g.num(0, 63)}
    templates = [(20, "INFO dfs.DataNode$PacketResponder: PacketResponder {n} for block {blk} terminating"),
                 (20, "INFO dfs.DataNode$PacketResponder: Received block {blk} of size {size} from /{node}"),
                 (18, "INFO dfs.DataNode$DataXceiver: Receiving block {blk} src: /{node}:{port} dest: /{node}:50010"),
                 (20, "INFO dfs.FSNamesystem: BLOCK* NameSystem.addStoredBlock: blockMap updated: {node}:50010 is added to {blk} size {size}"),
                 (6, "INFO dfs.FSNamesystem: BLOCK* NameSystem.allocateBlock: {task}. {blk}"),
                 (4, "INFO dfs.DataBlockScanner: Verification succeeded for {blk}"),
                 (4, "INFO dfs.FSDataset: Deleting block {blk} file /mnt/hadoop/dfs/data/current/subdir{sub}/{blk}"),
                 (4, "INFO dfs.FSNamesystem: BLOCK* NameSystem.delete: {blk} is added to invalidSet of {node}:50010"),
                 (2, "INFO dfs.DataNode$DataXceiver: {node}:50010 Served block {blk} to /{node}"),
                 (1, "WARN dfs.DataNode$DataXceiver: {node}:50010:Got exception while serving {blk} to /{node}:"),
                 (1, "INFO dfs.DataNode: {node}:50010 Starting thread to transfer block {blk} to {node}:50010"),
                 (1, "INFO dfs.FSNamesystem: BLOCK* ask {node}:50010 to replicate {blk} to datanode(s) {node}:50010"),
                 (1, "INFO dfs.DataNode$DataTransfer: {node}:50010:Transmitted block {blk} to /{node}:50010"),
                 (1, "WARN dfs.DataNode$DataXceiver: writeBlock {blk} received exception java.io.IOException: Could not read from stream"),
                 (1, "INFO dfs.DataNode$BlockReceiver: Exception in receiveBlock for block {blk} java.io.EOFException")]
    fields["thread"] = lambda: g.num(1, 3000)
    write_kind(out, "hdfs", n, g, "{stamp} {thread} ", {"stamp": stamp}, templates, fields)


def syslog_stamp(g, clock):
    def stamp():
        t = clock.tick(600)
        d = t // 86400
        return "%s %2d %02d:%02d:%02d" % (MONTHS[5 + d // 30], 1 + d % 30, t // 3600 % 24, t // 60 % 60, t % 60)
    return stamp


def syslog(out, n, g):
    clock = Clock(g.r, 13 * 86400)
    hosts = ["218.188.2.4", "220-135-151-1.hinet-ip.hinet.net", "061092085098.ctinets.com", "82.77.200.128",
             "p5088b4d5.dip.t-dialin.net", "d211-116-254-214.rev.krline.net"]

    def when():
        d = g.r.randint(0, 40)
        return "%s %s %2d %02d:%02d:%02d 2005" % (DAYS[d % 7], MONTHS[5 + d // 30], 1 + d % 30, g.r.randint(0, 23),
                                                   g.r.randint(0, 59), g.r.randint(0, 59))
    fields = {"pid": lambda: g.num(1000, 32000), "host": lambda: g.pick(hosts), "ip": g.ip, "when": when,
              "user": lambda: g.pick(["cyrus", "news", "root"], [45, 45, 10]), "rhost": lambda: g.pick(hosts[1:]),
              "n": lambda: g.num(1, 20), "proc": lambda: g.pick(["httpd", "mysqld", "java"])}
    templates = [(18, "sshd(pam_unix)[{pid}]: authentication failure; logname= uid=0 euid=0 tty=NODEVssh ruser= rhost={host}"),
                 (6, "sshd(pam_unix)[{pid}]: authentication failure; logname= uid=0 euid=0 tty=NODEVssh ruser= rhost={host}  user=root"),
                 (6, "sshd(pam_unix)[{pid}]: check pass; user unknown"),
                 (14, "su(pam_unix)[{pid}]: session opened for user {user} by (uid=0)"),
                 (14, "su(pam_unix)[{pid}]: session closed for user {user}"),
                 (4, "logrotate: ALERT exited abnormally with [1]"),
                 (8, "ftpd[{pid}]: connection from {ip} () at {when}"),
                 (4, "ftpd[{pid}]: connection from {ip} ({rhost}) at {when}"),
                 (8, "xinetd[{pid}]: START: ftp pid={pid} from={ip}"),
                 (6, "xinetd[{pid}]: EXIT: ftp status=0 pid={pid} duration={n}(sec)"),
                 (2, "kernel: Out of Memory: Killed process {pid} ({proc})."),
                 (2, "cups: cupsd shutdown succeeded"),
                 (2, "cups: cupsd startup succeeded"),
                 (2, "syslogd 1.4.1: restart."),
                 (2, "kernel: klogd 1.4.1, log source = /proc/kmsg started."),
                 (2, "gpm[{pid}]: *** info [mice.c(1766)]:")]
    write_kind(out, "syslog", n, g, "{stamp} combo ", {"stamp": syslog_stamp(g, clock)}, templates, fields)


def sshd(out, n, g):
    clock = Clock(g.r, 9 * 86400)
    bad = ["admin", "test", "oracle", "guest", "user", "ubnt", "support", "ftpuser", "pi", "postgres", "git", "mysql",
           "nagios", "webmaster", "ftp", "tomcat", "hadoop", "deploy", "ubuntu", "teamspeak"] + \
          ["test%d" % k for k in range(1, 10)] + ["user%d" % k for k in range(1, 6)]
    rdns = ["ns.marryaldkfaczcz.com", "static.vnpt.vn", "mail.example-hosting.net", "host.colocrossing.com",
            "customer.worldstream.nl", "unassigned.psychz.net", "undefined.hostname.localhost"]
    fields = {"ip": g.ip, "port": lambda: g.num(1024, 65535), "bad": lambda: g.pick(bad),
              "good": lambda: g.pick(["fztu", "curi", "jmzhu", "hxu"]), "rdns": lambda: g.pick(rdns),
              "n": lambda: g.num(2, 5)}
    templates = [(10, "Invalid user {bad} from {ip}"),
                 (10, "input_userauth_request: invalid user {bad} [preauth]"),
                 (10, "pam_unix(sshd:auth): check pass; user unknown"),
                 (12, "pam_unix(sshd:auth): authentication failure; logname= uid=0 euid=0 tty=ssh ruser= rhost={ip}"),
                 (12, "pam_unix(sshd:auth): authentication failure; logname= uid=0 euid=0 tty=ssh ruser= rhost={ip}  user=root"),
                 (10, "Failed password for invalid user {bad} from {ip} port {port} ssh2"),
                 (14, "Failed password for root from {ip} port {port} ssh2"),
                 (3, "Accepted password for {good} from {ip} port {port} ssh2"),
                 (8, "Received disconnect from {ip}: 11: Bye Bye [preauth]"),
                 (6, "Connection closed by {ip} [preauth]"),
                 (4, "reverse mapping checking getaddrinfo for {rdns} [{ip}] failed - POSSIBLE BREAK-IN ATTEMPT!"),
                 (3, "pam_unix(sshd:session): session opened for user {good} by (uid=0)"),
                 (3, "pam_unix(sshd:session): session closed for user {good}"),
                 (2, "Did not receive identification string from {ip}"),
                 (2, "PAM {n} more authentication failures; logname= uid=0 euid=0 tty=ssh ruser= rhost={ip}  user=root"),
                 (2, "message repeated {n} times: [ Failed password for root from {ip} port {port} ssh2]"),
                 (1, "error: Received disconnect from {ip}: 3: com.jcraft.jsch.JSchException: Auth fail [preauth]"),
                 (1, "Disconnecting: Too many authentication failures for root [preauth]")]
    write_kind(out, "sshd", n, g, "{stamp} LabSZ sshd[{pid}]: ",
               {"stamp": syslog_stamp(g, clock), "pid": lambda: g.num(20000, 30000)}, templates, fields)


def zookeeper(out, n, g):
    clock = Clock(g.r, 17 * 3600)

    def stamp():
        t = clock.tick(90)
        return "2015-07-%02d %02d:%02d:%02d,%03d" % (29 + t // 86400, t // 3600 % 24, t // 60 % 60, t % 60,
                                                     g.r.randint(0, 999))
    ips = ["10.10.34.%d" % k for k in range(11, 40)]
    nio = "NIOServerCxn.Factory:0.0.0.0/0.0.0.0:2181"
    fields = {"ip": lambda: g.pick(ips), "port": lambda: g.num(30000, 60000), "sid": lambda: "0x" + g.hexs(15),
              "to": lambda: g.pick(["10000", "20000", "40000"]), "n": lambda: g.num(1, 3),
              "hx": lambda: "0x" + g.hexs(g.r.randint(1, 9)), "state": lambda: g.pick(["LOOKING", "FOLLOWING", "LEADING"], [70, 20, 10]),
              "op": lambda: g.pick(["create", "delete", "setData"]), "path": lambda: g.pick(["/hbase", "/hbase/rs", "/hbase/table", "/hbase/unassigned"]),
              "peer": lambda: g.pick(["188978561024", "377957122048", "566935683072"]), "ms": lambda: g.pick(["800", "1600", "3200", "6400", "12800", "25600", "51200", "60000"])}
    templates = [(20, "INFO  [%s:NIOServerCnxnFactory@197] - Accepted socket connection from /{ip}:{port}" % nio),
                 (12, "INFO  [%s:ZooKeeperServer@839] - Client attempting to establish new session at /{ip}:{port}" % nio),
                 (10, "INFO  [CommitProcessor:{n}:ZooKeeperServer@595] - Established session {sid} with negotiated timeout {to} for client /{ip}:{port}"),
                 (12, "WARN  [%s:NIOServerCnxn@357] - caught end of stream exception" % nio),
                 (10, "INFO  [%s:NIOServerCnxn@1007] - Closed socket connection for client /{ip}:{port} which had sessionid {sid}" % nio),
                 (6, "INFO  [%s:NIOServerCnxn@1007] - Closed socket connection for client /{ip}:{port} (no session established for client)" % nio),
                 (4, "INFO  [ProcessThread(sid:{n} cport:-1)::PrepRequestProcessor@645] - Got user-level KeeperException when processing sessionid:{sid} type:{op} cxid:{hx} zxid:{hx} txntype:-1 reqpath:n/a Error Path:{path} Error:KeeperErrorCode = NodeExists for {path}"),
                 (5, "INFO  [SessionTracker:ZooKeeperServer@325] - Expiring session {sid}, timeout of {to}ms exceeded"),
                 (5, "INFO  [ProcessThread(sid:{n} cport:-1)::PrepRequestProcessor@476] - Processed session termination for sessionid: {sid}"),
                 (3, "WARN  [SendWorker:{peer}:QuorumCnxManager$SendWorker@679] - Interrupted while waiting for message on queue"),
                 (3, "WARN  [RecvWorker:{peer}:QuorumCnxManager$RecvWorker@762] - Connection broken for id {peer}, my id = {n}, error ="),
                 (4, "INFO  [WorkerReceiver[myid={n}]:FastLeaderElection@597] - Notification: {n} (message format version), {n} (n.leader), {hx} (n.zxid), {hx} (n.round), {state} (n.state), {n} (n.sid), {hx} (n.peerEpoch) {state} (my state)"),
                 (3, "INFO  [QuorumPeer[myid={n}]/0:0:0:0:0:0:0:0:2181:FastLeaderElection@774] - Notification time out: {ms}"),
                 (1, "ERROR [LearnerHandler-/{ip}:{port}:LearnerHandler@562] - Unexpected exception causing shutdown while sock still open"),
                 (1, "WARN  [QuorumPeer[myid={n}]/0:0:0:0:0:0:0:0:2181:Follower@118] - Got zxid {hx} expected 0x1"),
                 (1, "INFO  [QuorumPeer[myid={n}]/0:0:0:0:0:0:0:0:2181:Learner@325] - Getting a snapshot from leader")]
    write_kind(out, "zookeeper", n, g, "{stamp} - ", {"stamp": stamp}, templates, fields)


def windows_cbs(out, n, g):
    clock = Clock(g.r, 4 * 3600)

    def stamp():
        t = clock.tick(3)
        return "2016-09-%02d %02d:%02d:%02d" % (28 + t // 86400, t // 3600 % 24, t // 60 % 60, t % 60)

    def kb():
        return "Package_for_KB%d~31bf3856ad364e35~amd64~~6.1.%d.%d" % (g.r.randint(2000000, 3999999), g.r.randint(1, 3),
                                                                        g.r.randint(0, 9))
    fields = {"kb": kb, "n": lambda: g.num(0, 200), "sess": lambda: "%d_%d" % (g.r.randint(30000000, 30999999), g.r.randint(1, 4000000000)),
              "client": lambda: g.pick(["WindowsUpdateAgent", "DRUB", "Microsoft-Windows-Defender"]),
              "seq": lambda: "%08x" % g.r.randint(1, 4000), "when": lambda: "2016/9/27:20:%02d:%02d.%03d" % (
                  g.r.randint(0, 59), g.r.randint(0, 59), g.r.randint(0, 999)),
              "addr": lambda: "@0x" + g.hexs(11), "state": lambda: g.pick(["112", "80", "0"])}
    info = "Info                  CBS    "
    csi = "Info                  CSI    "
    warn = "Warning               CBS    "
    templates = [(20, info + "Read out cached package applicability for package: {kb}, ApplicableState: {state}, CurrentState:{state}"),
                 (8, info + "Session: {sess} initialized by client {client}."),
                 (6, info + "Loaded Servicing Stack v6.1.7601.23505 with Core: C:\\Windows\\winsxs\\amd64_microsoft-windows-servicingstack_31bf3856ad364e35_6.1.7601.23505_none_681aa442f6fed7f0\\cbscore.dll"),
                 (10, csi + "{seq}@{when} WcpInitialize (wcp.dll version 0.0.0.6) called (stack {addr} {addr} {addr} {addr} {addr} {addr})"),
                 (6, info + "Ending TrustedInstaller initialization."),
                 (6, info + "Starting the TrustedInstaller main loop."),
                 (6, info + "TrustedInstaller service starts successfully."),
                 (4, info + "SQM: Initializing online with Windows opt-in: False"),
                 (4, info + "SQM: Cleaning up report files older than 10 days."),
                 (4, info + "SQM: Requesting upload of all unsent reports."),
                 (4, info + "SQM: Failed to start upload with file pattern: C:\\Windows\\servicing\\sqm\\*_std.sqm, flags: 0x2 [HRESULT = 0x80004005 - E_FAIL]"),
                 (4, info + "SQM: Failed to start standard sample upload. [HRESULT = 0x80004005 - E_FAIL]"),
                 (4, info + "SQM: Queued {n} file(s) for upload with pattern: C:\\Windows\\servicing\\sqm\\*_all.sqm, flags: 0x6"),
                 (4, warn + "SQM: Failed to upload all unsent reports. [HRESULT = 0x80004005 - E_FAIL]"),
                 (4, info + "No startup processing required, TrustedInstaller service was not set as autostart, or else a reboot is still pending."),
                 (4, info + "NonStart: Checking to ensure startup processing was not required."),
                 (3, warn + "Unrecognized packageExtended attribute."),
                 (3, info + "Expecting attribute name [HRESULT = 0x800f080d - CBS_E_MANIFEST_INVALID_ITEM]"),
                 (3, info + "Failed to get next element [HRESULT = 0x800f080d - CBS_E_MANIFEST_INVALID_ITEM]")]
    write_kind(out, "windows_cbs", n, g, "{stamp}, ", {"stamp": stamp}, templates, fields)


def health_app(out, n, g):
    clock = Clock(g.r, 22 * 3600)

    def stamp():
        t = clock.tick(2)
        return "201712%02d-%d:%d:%d:%d" % (23 + t // 86400, t // 3600 % 24, t // 60 % 60, t % 60, g.r.randint(0, 999))
    ts = lambda: str(1514038530000 + g.r.randint(0, 99999999))
    fields = {"n": lambda: g.num(0, 9999), "s": lambda: g.num(0, 99), "ts": ts,
              "act": lambda: g.pick(["android.intent.action.SCREEN_ON", "android.intent.action.SCREEN_OFF",
                                     "android.intent.action.TIME_TICK"]),
              "cal": lambda: g.num(100000, 199999), "alt": lambda: "%d.%d" % (g.r.randint(0, 300), g.r.randint(0, 9))}
    pid = "{pid}"
    templates = [(25, "Step_LSC|" + pid + "|onStandStepChanged {n}"),
                 (15, "Step_LSC|" + pid + "|onExtend:{ts} {s} {s} {s}"),
                 (12, "Step_SPUtils|" + pid + "| getTodayTotalDetailSteps = {ts}##{n}##{n}##{n}##{n}##{ts}"),
                 (6, "Step_StandReportReceiver|" + pid + "|onReceive action: android.intent.action.SCREEN_ON"),
                 (6, "Step_StandReportReceiver|" + pid + "|onReceive action: android.intent.action.SCREEN_OFF"),
                 (10, "Step_ExtSDM|" + pid + "|calculateCaloriesWithCache totalCalories={cal}"),
                 (8, "Step_ExtSDM|" + pid + "|calculateAltitudeWithCache totalAltitude={alt}"),
                 (6, "Step_LSC|" + pid + "|processHandleBroadcastAction action:{act}"),
                 (4, "Step_StandStepCounter|" + pid + "|flush sensor data"),
                 (4, "Step_NotificationUtil|" + pid + "|REPORT : {n} {s} {n} {s}"),
                 (2, "Step_ScreenUtil|" + pid + "|screen status unknown,think screen on"),
                 (2, "HiH_HiHealthDataInsertStore|" + pid + "|saveHealthDetailData() deviceID = {s},size = {s}"),
                 (2, "HiH_HiSyncControl|" + pid + "|startSync() isAutoSync = true, type = {s}")]
    write_kind(out, "health_app", n, g, "{stamp}|", {"stamp": stamp, "pid": lambda: g.pick(["30002312", "30002312", "30003101"])},
               templates, fields)


def proxifier(out, n, g):
    clock = Clock(g.r, 16 * 3600)

    def stamp():
        t = clock.tick(5)
        return "10.%02d %02d:%02d:%02d" % (30 + t // 86400, t // 3600 % 24, t // 60 % 60, t % 60)
    programs = ["chrome.exe", "Dropbox.exe", "QQ.exe", "WeChat.exe", "YodaoDict.exe", "git-remote-https.exe"]
    hosts = ["play.google.com", "www.google.com", "clients4.google.com", "client-cf.dropbox.com", "d.dropbox.com",
             "qq.com", "weixin.qq.com", "dict.youdao.com", "github.com", "api.github.com", "ctldl.windowsupdate.com"]
    fields = {"prog": lambda: g.pick(programs, [40, 15, 10, 10, 10, 10]), "host": lambda: g.pick(hosts),
              "port": lambda: g.pick(["443", "443", "80", "5222"]), "n": lambda: g.num(0, 999999),
              "k": lambda: "%d.%02d" % (g.r.randint(1, 999), g.r.randint(0, 99)),
              "life": lambda: "%02d:%02d" % (g.r.randint(0, 59), g.r.randint(0, 59)),
              "code": lambda: g.pick(["403", "404", "502"])}
    proxy = "proxy.cse.cuhk.edu.hk:5070"
    templates = [(30, "{prog} - {host}:{port} open through proxy %s HTTPS" % proxy),
                 (8, "{prog} - {host}:{port} open through proxy %s SOCKS5" % proxy),
                 (12, "{prog} - {host}:{port} close, {n} bytes sent, {n} bytes received, lifetime {life}"),
                 (3, "{prog} - {host}:{port} close, {n} bytes sent, {n} bytes received, lifetime <1 sec"),
                 (12, "{prog} - {host}:{port} close, {n} bytes ({k} KB) sent, {n} bytes ({k} KB) received, lifetime {life}"),
                 (4, "{prog} - {host}:{port} close, {n} bytes ({k} MB) sent, {n} bytes ({k} KB) received, lifetime {life}"),
                 (4, "{prog} - {host}:{port} close, {n} bytes ({k} KB) sent, {n} bytes ({k} MB) received, lifetime {life}"),
                 (6, "{prog} - {host}:{port} error : Could not connect through proxy %s - Proxy server cannot establish a connection with the target, status code {code}" % proxy),
                 (2, "{prog} - {host}:{port} error : Could not connect to proxy %s - connection attempt failed with error 10061" % proxy)]
    # A 64-bit service is logged with a mark after its name.
    templates += [(w / 20, message.replace("{prog}", "svchost.exe *64")) for w, message in templates]
    write_kind(out, "proxifier", n, g, "[{stamp}] ", {"stamp": stamp}, templates, fields)


KINDS = [access_log, apache_error, hdfs, syslog, sshd, zookeeper, windows_cbs, health_app, proxifier]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("output", nargs="?", default=str(pathlib.Path(__file__).resolve().parent))
    parser.add_argument("--lines", type=int, default=2000)
    parser.add_argument("--seed", type=int, default=24)
    args = parser.parse_args()
    out = pathlib.Path(args.output)
    out.mkdir(parents=True, exist_ok=True)
    for k, kind in enumerate(KINDS):
        kind(out, args.lines, Gen(random.Random(args.seed * 100 + k)))


if __name__ == "__main__":
    main()
