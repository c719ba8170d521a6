-- Brings an older account set to the schema of create-account-set.sql, at login on the
-- database server's computer. Rules of this file, which the program checks whole before it
-- runs anything, refusing the file with the line at fault:
--   "-- step <yyyymmdd> <caption>" opens a step; stamps rise strictly. A step runs when the
--   account set's stamp (CONF.Configured positions 26-33) is below its own; the last stamp is
--   the program's schema version and the stamp of create-account-set.sql.
--   In a step, in order: portable SQL (the creation script's placeholders; CREATE ... IF NOT
--   EXISTS; an ALTER TABLE ... ADD COLUMN is skipped when the column is there), and
--   "-- ensure: <table or view>" (or "*": every object of the creation script, in its order),
--   which brings the object to its definition there, and "-- call: <routine>" of the program.
--   Every pending step runs in one transaction after a backup. A shipped step is never edited:
--   a change adds a new last step.

-- step 20140710 隐藏星期
-- call: setSchemaTag
-- ensure: HideWeek

-- step 20140725 裁床方式
ALTER TABLE FCut ADD COLUMN CCFS INTEGER;

-- step 20140904 外部单位
-- ensure: Btype
-- call: moveUnits

-- step 20141116 工价与工资
ALTER TABLE STYLE ADD COLUMN Remarks VARCHAR(40);
ALTER TABLE STYLE ADD COLUMN DYLX VARCHAR(40);
-- ensure: ChiMaPrice
ALTER TABLE KuanHao ADD COLUMN KuanShi VARCHAR(40);
ALTER TABLE KuanHao ADD COLUMN ChengFen VARCHAR(40);
ALTER TABLE KuanHao ADD COLUMN BuZhong VARCHAR(40);
ALTER TABLE KuanHao ADD COLUMN ZhiYang VARCHAR(40);
ALTER TABLE KuanHao ADD COLUMN Remarks VARCHAR(40);
-- call: ensureOrderTables
-- ensure: GongZi
-- ensure: GongZi_MX
-- call: renameColourSizeNames
-- ensure: COLOR
-- ensure: CHIMA

-- step 20141208 条码头计数
ALTER TABLE CONF ADD COLUMN TiaoMaHead VARCHAR(40);
UPDATE CONF SET TiaoMaHead = COALESCE((SELECT CAST(MAX(TiaoMaHead) AS VARCHAR(40)) FROM DINGDAN), '1000')
    WHERE TiaoMaHead IS NULL;

-- step 20150419 新增设置
-- call: setNewFlags

-- step 20150603 列名配置
-- ensure: LPZ
DROP TABLE IF EXISTS LieMing;

-- step 20150725 工价小数
-- Piece rates have six decimals in every account set: nothing to change.

-- step 20151201 操作日志
-- ensure: CaZuLog
-- call: copyOldLog

-- step 20160114 设置移位
-- call: moveFlags

-- step 20160132 工序类型
-- call: renameStyleType
ALTER TABLE STYLE ADD COLUMN QuotaGX SMALLINT;

-- step 20160133 备份登记
-- call: renameBackupTable
-- ensure: BackupName

-- step 20160134 款号图片
-- ensure: KuanHaoPic
-- call: stylePicturesToFiles

-- step 20160420 停用标记
ALTER TABLE KuanHao ADD COLUMN Stop SMALLINT;
UPDATE KuanHao SET Stop = 0 WHERE Stop IS NULL;
-- ensure: DINGDAN
-- ensure: CaZuLog

-- step 20261217 账套表补齐
-- call: UpgradeGongZiMXColumns
-- ensure: *
-- call: ensureOrderTables

-- step 20261218 密码加密
-- call: hashPlainPasswords

-- step 20261221 批量入菲登记
-- ensure: ImportLedger

-- step 20261222 外发单
-- ensure: WF_Bill

-- step 20261225 颜色尺码唯一
-- call: dropRepeatedNames
-- ensure: COLOR
-- ensure: CHIMA
-- ensure: BackupName

-- step 20261226 订单合计由程序维护
-- call: dropTotalsTriggers

-- step 20261229 订单计数靠前
-- call: placeCounters
