/*
 * Keeps the run's shared connections and helpers in one object, created at first use, and opens
 * further connections from the parameters stored beside the main one.
 */
#include "shell/datamodule.h"

namespace quillon {

DataModule& DataModule::instance() {
    static DataModule m;
    return m;
}

db::Connection& DataModule::db() {
    if (!main_)
        throw db::DbError(ErrorKind::Connection, {}, QStringLiteral("数据库没有连接"), {});
    return *main_;
}

std::unique_ptr<db::Connection> DataModule::openSecondConnection() const {
    // A main connection set without parameters clears params_, so being connected does not
    // guarantee a second connection.
    if (!main_ || !params_)
        return nullptr;
    return db::openConnection(*params_);
}

void DataModule::reset() {
    main_.reset();
    params_.reset();
    layout_.reset();
    register_.reset();
    plugin_.reset();
    files_.reset();
}

}  // namespace quillon
