// Access files of old projects, through the limited reader process the import uses. A sanitized reader
// cannot start under its own address-space limit, so scripts/fuzz.sh builds one without sanitizers and
// names it in ORBIS_FUZZ_MDBREADER; the fuzzed side is then the whole exchange with it.

#include "fuzz/fuzzsupport.h"

#include "database/accesstable.h"
#include "database/processaccesssource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool helperSet = [] {
        const QByteArray helper = qgetenv("ORBIS_FUZZ_MDBREADER");
        if (!helper.isEmpty())
            ProcessAccessSource::setHelperPath(QFile::decodeName(helper));
        return true;
    }();
    Q_UNUSED(helperSet)
    const QString path = FuzzSupport::writeInput(QStringLiteral("old.mdb"), data, size);
    ProcessAccessSource source;
    ProcessAccessSource::Limits limits;
    limits.timeoutMs = 10000;
    limits.cpuSeconds = 5;
    limits.memoryBytes = qint64(1) << 30;
    source.setLimits(limits);
    if (source.open(path)) {
        for (const QString &table : source.tableNames()) {
            AccessTable rows;
            source.readTable(table, rows);
        }
    }
    return 0;
}
