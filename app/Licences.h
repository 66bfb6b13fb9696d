// The library's "licenses" table as the player reads and changes it after activation
// (app/Activation.h adds the rows): a licence's user data. Main thread; one statement per
// call on the default connection.
#pragma once

#include <QByteArray>
#include <QSqlError>

namespace Licences {

// The licence's stored user data (JSON text), empty when there is no such licence.
QByteArray User(const QByteArray& lid);
// UPDATE licenses SET user; the statement's error, or none.
QSqlError SetUser(const QByteArray& lid, const QByteArray& user);

}  // namespace Licences
