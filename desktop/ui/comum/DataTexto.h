#pragma once
// The program's one form of a date on screen: day/month/year with four
// digits for the year and 24-hour time, as the signing and time-stamp times
// read. Digits only, so it reads the same in the three languages and
// whatever locale the system runs in.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace orv::desktop::ui {

// "dd/mm/yyyy"
inline QString textoData(const QDate& data) { return data.toString(QStringLiteral("dd/MM/yyyy")); }

// "dd/mm/yyyy hh:mm:ss"
inline QString textoDataHora(const QDateTime& data) {
    return data.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

}  // namespace orv::desktop::ui
