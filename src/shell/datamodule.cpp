#include "shell/datamodule.h"

namespace quillon {

DataModule& DataModule::instance() {
    static DataModule m;
    return m;
}

db::Connection& DataModule::db() {
    if (!main_)
        throw db::DbError(QStringLiteral("数据库没有连接"));
    return *main_;
}

void DataModule::reset() {
    main_.reset();
    layout_.reset();
    register_.reset();
    plugin_.reset();
}

}  // namespace quillon
