// Small helpers of the server's test programs: ids in hexadecimal, stamps, files of the
// publisher folder, and the server process's own figures.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

inline QString Hex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

// A 64-bit big-endian number, as a sync stamp travels.
inline QByteArray Be64(qint64 v) {
  QByteArray b(8, 0);
  qToBigEndian<qint64>(v, b.data());
  return b;
}

inline bool WriteFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A value of the server's /proc/PID/status ("VmHWM", "VmRSS", "Threads"), in the unit given
// there (kB for memory).
inline qint64 ProcStatus(qint64 pid, const QByteArray& key) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key + ':'))
      return line.mid(key.size() + 1).trimmed().split(' ')[0].toLongLong();
  return -1;
}

// A non-blocking TCP connection being made to the IPv4 address dest (host order) from the
// address source (0: any); -1 when it fails at once.
inline int ConnectFrom(quint32 dest, int port, quint32 source) {
  const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sock < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  if (source) {
    addr.sin_addr.s_addr = htonl(source);
    if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
      ::close(sock);
      return -1;
    }
  }
  addr.sin_port = htons(quint16(port));
  addr.sin_addr.s_addr = htonl(dest);
  if (::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 &&
      errno != EINPROGRESS) {
    ::close(sock);
    return -1;
  }
  return sock;
}
