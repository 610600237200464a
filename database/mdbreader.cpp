/*
 * Opens a database through libmdb, lists its user tables and turns their rows into QVariants.
 * open() has to succeed before readTable(), which answers from the cache or hands over to
 * readUncached(). That one finds the catalogue entry, binds text buffers for the wanted columns
 * and passes the fields of each fetched row through fieldValue(). The handle, table list and cache
 * belong together and are dropped together by close().
 */
#include "database/mdbreader.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <mdbtools.h>

namespace
{

// Large enough for a full memo field (64,000 characters) in UTF-8.
constexpr size_t kBindSize = 256 * 1024;

// Access keeps a date/time as days since 1899-12-30; the fraction is the time of day, counted forwards
// even for dates before the epoch (-1.25 is 1899-12-29 06:00).
QVariant accessDateTime(double days)
{
    // Access's own range, 0100-01-01 to 9999-12-31.
    if (!std::isfinite(days) || days < -657434.0 || days >= 2958466.0)
        return QVariant();
    // Truncating towards zero gives the day and the absolute remainder the time, so 2.5 is
    // 1900-01-01 12:00, while -0.75 and 0.75 both mean 18:00 on 1899-12-30.
    const double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * 86400000.0);
    QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    // Rounding can reach a full day: a fraction of 0.999999999 is 86399999.91 ms and rounds to
    // 86400000, which is no time of day, so it becomes midnight of the next date.
    if (ms >= 86400000) {
        date = date.addDays(1);
        ms -= 86400000;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

// Has to name the same types for which fieldValue() reads the bound text; one missing here would
// come out empty or null, as its buffer is never filled.
bool needsBinding(int type)
{
    // Text-like values come converted by libmdb; numbers are read straight from the row's bytes so that
    // no printf formatting (locale, digits) comes between the file and the value.
    switch (type) {
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_NUMERIC:
    case MDB_REPID:
        return true;
    default:
        return false;
    }
}

QVariant fieldValue(MdbHandle *mdb, const MdbColumn *col, const char *bound)
{
    const int type = col->col_type;
    if (type == MDB_BOOL) // libmdb keeps a yes/no value in the null bit: cur_value_len holds "is null"
        return QVariant(col->cur_value_len == 0);
    if (type == MDB_TEXT || type == MDB_MEMO)
        return QString::fromUtf8(bound);
    // Yes/no and text are handled before this test because a length of 0 means true for the one
    // and an empty string for the other; for the types below it means null.
    if (col->cur_value_len <= 0)
        return QVariant();

    const unsigned char *p = mdb->pg_buf + col->cur_value_start;
    const int len = col->cur_value_len;
    // Nothing is read through p until the value is known to lie within the page buffer.
    if (col->cur_value_start < 0 || col->cur_value_start + len > static_cast<int>(sizeof(mdb->pg_buf)))
        return QVariant();
    // Numbers are stored little-endian whatever the host; a value shorter than its type needs
    // becomes null instead of being read past its end.
    switch (type) {
    case MDB_BYTE:
        return int(p[0]);
    case MDB_INT:
        return len >= 2 ? QVariant(int(qFromLittleEndian<qint16>(p))) : QVariant();
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return len >= 4 ? QVariant(int(qFromLittleEndian<qint32>(p))) : QVariant();
    case MDB_FLOAT:
        return len >= 4 ? QVariant(double(qFromLittleEndian<float>(p))) : QVariant();
    case MDB_DOUBLE:
        return len >= 8 ? QVariant(qFromLittleEndian<double>(p)) : QVariant();
    // Currency is a 64-bit integer counting ten-thousandths: 123400 is 12.34.
    case MDB_MONEY:
        return len >= 8 ? QVariant(double(qFromLittleEndian<qint64>(p)) / 10000.0) : QVariant();
    case MDB_DATETIME:
        return len >= 8 ? accessDateTime(qFromLittleEndian<double>(p)) : QVariant();
    case MDB_NUMERIC: {
        bool ok = false;
        const double v = QString::fromLatin1(bound).trimmed().toDouble(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    case MDB_REPID:
        return QString::fromLatin1(bound);
    case MDB_BINARY:
        return QByteArray(reinterpret_cast<const char *>(p), len);
    default:
        return QVariant();
    }
}

} // namespace

// Owns the libmdb handle, so an open() that fails after mdb_open() still closes the file on
// return.
struct MdbReader::Handle {
    MdbHandle *mdb = nullptr;
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

// Constructor and destructor are defined here, where Handle is complete, as the unique_ptr to it
// requires.
MdbReader::MdbReader() = default;

MdbReader::~MdbReader()
{
    close();
}

bool MdbReader::open(const QString &path)
{
    close();
    m_lastError.clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        m_lastError = QStringLiteral("file not found: %1").arg(path);
        return false;
    }
    auto handle = std::make_unique<Handle>();
    handle->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!handle->mdb) {
        m_lastError = QStringLiteral("not an Access database: %1").arg(path);
        return false;
    }
    if (!mdb_read_catalog(handle->mdb, MDB_TABLE)) {
        m_lastError = QStringLiteral("cannot read the table catalogue: %1").arg(path);
        return false;
    }
    MdbHandle *mdb = handle->mdb;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            m_tables << QString::fromUtf8(entry->object_name);
    }
    // Stored only once the catalogue has been read, so isOpen() stays false after any failure
    // above.
    m_handle = std::move(handle);
    m_path = path;
    return true;
}

void MdbReader::close()
{
    // m_lastError is kept, so it can still be read after closing.
    m_handle.reset();
    m_path.clear();
    m_tables.clear();
    m_cache.clear();
}

bool MdbReader::isOpen() const
{
    return m_handle != nullptr;
}

QStringList MdbReader::tableNames() const
{
    return m_tables;
}

bool MdbReader::readTable(const QString &table, AccessTable &out, const QStringList &columns)
{
    out.clear();
    m_lastError.clear();
    // Unit separator: cannot occur in an Access name.
    const QString key = table.toLower() + QChar(0x1f) + columns.join(QChar(0x1f)).toLower();
    // The columns are part of the key: X,Y and Y,X are separate entries, while x,y shares the one
    // of X,Y.
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd()) {
        out = cached.value();
        return true;
    }
    if (!readUncached(table, out, columns)) {
        out.clear();
        return false;
    }
    // Only complete reads are kept; a failed one is tried again on the next call.
    m_cache.insert(key, out);
    return true;
}

bool MdbReader::readUncached(const QString &table, AccessTable &out, const QStringList &columns)
{
    if (!m_handle) {
        m_lastError = QStringLiteral("no database is open");
        return false;
    }
    MdbHandle *mdb = m_handle->mdb;

    // An exact name first, then one that differs only in case.
    MdbCatalogEntry *found = nullptr;
    for (int pass = 0; pass < 2 && !found; ++pass) {
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type != MDB_TABLE)
                continue;
            const QString name = QString::fromUtf8(entry->object_name);
            if (pass == 0 ? name == table : name.compare(table, Qt::CaseInsensitive) == 0) {
                found = entry;
                break;
            }
        }
    }
    if (!found) {
        m_lastError = QStringLiteral("no table named %1").arg(table);
        return false;
    }

    MdbTableDef *def = mdb_read_table(found);
    if (!def) {
        m_lastError = QStringLiteral("cannot read the definition of table %1").arg(table);
        return false;
    }
    // Frees the definition on every return below, including the one for an unknown column.
    struct TableGuard {
        MdbTableDef *def;
        ~TableGuard() { mdb_free_tabledef(def); }
    } guard{def};
    if (!mdb_read_columns(def)) {
        m_lastError = QStringLiteral("cannot read the columns of table %1").arg(table);
        return false;
    }

    QStringList allNames;
    for (unsigned c = 0; c < def->num_cols; ++c)
        allNames << QString::fromUtf8(static_cast<MdbColumn *>(g_ptr_array_index(def->columns, c))->name);

    // Positions (in the table) of the columns wanted, in the order wanted.
    QVector<int> picked;
    QStringList pickedNames;
    if (columns.isEmpty()) {
        for (int c = 0; c < allNames.size(); ++c)
            picked << c;
        pickedNames = allNames;
    } else {
        // A table without rows serves to look names up, so a wanted name is matched just as
        // columnIndex() would match it on the result.
        const AccessTable names(allNames);
        for (const QString &name : columns) {
            const int c = names.columnIndex(name);
            if (c < 0) {
                m_lastError = QStringLiteral("no column named %1 in table %2").arg(name, table);
                return false;
            }
            picked << c;
            // The result carries the table's own spelling of the name, not the caller's.
            pickedNames << allNames.at(c);
        }
    }

    // libmdb is told the size that each buffer below really has, so both must use the same
    // constant.
    mdb_set_bind_size(mdb, kBindSize);
    // One slot per table column, indexed by table position; slots of columns that are not picked
    // or need no binding stay empty.
    std::vector<std::vector<char>> buffers(def->num_cols);
    for (int c : picked) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, c));
        // The empty() test binds a column only once even when it is asked for twice.
        if (needsBinding(col->col_type) && buffers[c].empty()) {
            buffers[c].assign(kBindSize, '\0');
            // libmdb counts columns from 1, hence c + 1.
            mdb_bind_column(def, c + 1, buffers[c].data(), nullptr);
        }
    }

    out = AccessTable(pickedNames);
    mdb_rewind_table(def);
    QVariantList row;
    row.reserve(picked.size());
    // Each fetch overwrites the buffers and the value positions, so a row is converted before the
    // next one is fetched.
    while (mdb_fetch_row(def)) {
        row.clear();
        for (int c : picked) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, c));
            row << fieldValue(mdb, col, buffers[c].empty() ? "" : buffers[c].data());
        }
        out.appendRow(row);
    }
    return true;
}
