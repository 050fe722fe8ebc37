# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# Servers for the sections and the benchmarks that need them, on 127.0.0.1,
# each recorded in lib.sh's servers and so stopped when the script ends.
# Sourced after lib.sh.

# port_taken PORT: true when something listens on PORT.
port_taken() { ss -Htln "sport = :$1" | grep -q .; }
# free_port: a TCP port on 127.0.0.1 that nothing listens on.
free_port() {
  local port
  for port in $(shuf -i 20000-60000 -n 50); do
    port_taken "$port" || {
      echo "$port"
      return
    }
  done
  return 1
}
# listening PORT: waits for a server on PORT, a minute at most.
listening() { within 60 port_taken "$1"; }

# --- sshd on a free port, with a host key and a client key of its own
start_sshd() {
  local port keys=$work/ssh
  command -v sshd >/dev/null && command -v sshfs >/dev/null || {
    echo "skipped: sshfs (no sshd or sshfs here)"
    return 1
  }
  mkdir -p "$keys" /run/sshd
  ssh-keygen -q -t ed25519 -N '' -f "$keys/host" &&
    ssh-keygen -q -t ed25519 -N '' -f "$keys/id" &&
    cp "$keys/id.pub" "$keys/authorized_keys" && port=$(free_port) || {
    echo "skipped: sshfs (no keys or no free port)"
    return 1
  }
  cat >"$keys/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $keys/host
AuthorizedKeysFile $keys/authorized_keys
PidFile $keys/sshd.pid
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
EOF
  "$(command -v sshd)" -D -e -f "$keys/sshd_config" 2>"$keys/log" &
  servers+=($!)
  listening "$port" || {
    echo "skipped: sshfs (sshd did not start: $(head -c 200 "$keys/log"))"
    return 1
  }
  echo "sshd started on 127.0.0.1:$port"
  ssh_port=$port
}
# mount_sshfs SHARED DIR [OPTION]: mounts the folder SHARED, through the
# sshd that start_sshd started, on DIR.
mount_sshfs() {
  sshfs "root@127.0.0.1:$1" "$2" -p "$ssh_port" \
    -o IdentityFile="$work/ssh/id" -o StrictHostKeyChecking=no \
    -o UserKnownHostsFile=/dev/null -o BatchMode=yes ${3:+-o "$3"} &&
    mounted "$2"
}

# --- Samba's smbd on port 445, sharing the folder SHARED as "share" to
# guests
start_smbd() {
  local samba=$work/samba
  command -v smbd >/dev/null && command -v smbnetfs >/dev/null || {
    echo "skipped: SMB (no smbd or smbnetfs here)"
    return 1
  }
  if port_taken 445; then
    echo "skipped: SMB (port 445 is taken)"
    return 1
  fi
  mkdir -p "$samba"/{lock,state,cache,private,pid,home/.smb} "$1"
  cat >"$samba/smb.conf" <<EOT
[global]
  interfaces = 127.0.0.1
  bind interfaces only = yes
  smb ports = 445
  disable netbios = yes
  lock directory = $samba/lock
  state directory = $samba/state
  cache directory = $samba/cache
  private dir = $samba/private
  pid directory = $samba/pid
  log file = $samba/log
  map to guest = Bad User
  guest account = root
  unix extensions = no
[share]
  path = $1
  guest ok = yes
  read only = no
  force user = root
EOT
  smbd --foreground -s "$samba/smb.conf" >/dev/null 2>&1 &
  servers+=($!)
  listening 445 || {
    echo "skipped: SMB (smbd did not start)"
    return 1
  }
  echo "smbd started on 127.0.0.1:445"
  cp "$samba/smb.conf" "$samba/home/.smb/smb.conf"
  printf 'auth "guest" ""\nsmb_query_browsers "false"\nhost 127.0.0.1 visible=true\n' \
    >"$samba/home/.smb/smbnetfs.conf"
  chmod 600 "$samba/home/.smb/smbnetfs.conf"
}
# mount_smbnetfs DIR: mounts, through smbnetfs, the network that the smbd
# start_smbd started serves on DIR; its share is DIR/127.0.0.1/share.
mount_smbnetfs() {
  mkdir -p "$1"
  HOME=$work/samba/home smbnetfs "$1" \
    -o config="$work/samba/home/.smb/smbnetfs.conf" >/dev/null 2>&1 &&
    mounted "$1" && ls "$1/127.0.0.1/share" >/dev/null 2>&1
}
