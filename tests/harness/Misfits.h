// Fault plans of content hosts whose answers do not fit the partial file that asked, with
// how many requests a downloader makes until its file is complete: the rows of both
// downloaders' misfit tests. Call from a QtTest _data function.
#pragma once

#include <QByteArray>
#include <QTest>

inline void MisfitRows() {
  QTest::addColumn<QByteArray>("plan");
  QTest::addColumn<int>("requests");  // until the file is complete
  // A server that ignores the offset and sends the file from its first byte: the bytes
  // the file has are passed over.
  QTest::newRow("whole file for an offset") << QByteArray(R"([{"host": -1, "whole": true}])") << 1;
  // A proxy's page (sent compressed: no length to check), twice; then the file comes.
  QTest::newRow("short page") << QByteArray(R"([{"host": -1, "times": 2, "status": 200,
      "body": "<html><body>Sign in to use this network.</body></html>"}])")
                              << 3;
}
