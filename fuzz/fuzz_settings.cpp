// The settings file: any content loads (or is kept aside and rebuilt) and can be written again.

#include "fuzz/fuzzsupport.h"

#include "app/systemconfig.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::clearWorkDir();
    const QString path = FuzzSupport::writeInput(QStringLiteral("param_config.xml"), data, size);
    SystemConfig::resetDefaults();
    SystemConfig::init(path);
    FuzzSupport::require(std::isfinite(SystemConfig::getRecSectionLen()));
    SystemConfig::setRecImageRows(3);
    return 0;
}
