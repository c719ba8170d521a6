-- An account set of the older program at stamp 13111000 (schema tag "20"), in its own layout:
-- the partner units in UNITS, the old log in CaoZuoLOG, backups in ZQBACKUP, colour and size
-- names under their old column names, style pictures inside the database, per-order tables of
-- the older shape, passwords in clear. A few rows each. Run as a creation script.

CREATE TABLE CONF (
    Configured VARCHAR(200)
);
INSERT INTO CONF (Configured) VALUES ('9100000000030000000000020131110001010000000000000000000000000000000000000000000000000000000000000000');

CREATE TABLE KOULING (
    YongHuMing VARCHAR(40) NOT NULL PRIMARY KEY,
    XingMing VARCHAR(40),
    MiMa VARCHAR(40),
    Permission VARCHAR(350)
);
INSERT INTO KOULING (YongHuMing, XingMing, MiMa, Permission) VALUES ('Admin', '系统管理员', 'root', NULL);
INSERT INTO KOULING (YongHuMing, XingMing, MiMa, Permission) VALUES ('Li', '李四', ' abc ', NULL);
INSERT INTO KOULING (YongHuMing, XingMing, MiMa, Permission) VALUES ('Wu', '吴五', '', NULL);

CREATE TABLE ZQBACKUP (
    Code INTEGER,
    DBName VARCHAR(40),
    DDate VARCHAR(10),
    FileName VARCHAR(200)
);
INSERT INTO ZQBACKUP (Code, DBName, DDate, FileName) VALUES (1, 'old', '2015-06-01', 'Autoold               20150601120000.bak');

CREATE TABLE CaoZuoLOG (
    Code INTEGER,
    xtdatetime {DATETIME},
    NAME VARCHAR(200)
);
INSERT INTO CaoZuoLOG (Code, xtdatetime, NAME) VALUES (1, '2015-06-01 08:00:00', 'PC1                 系统管理            登录向导            登录                ');
INSERT INTO CaoZuoLOG (Code, xtdatetime, NAME) VALUES (2, '2015-06-02 09:30:00', 'PC2                 款号');
INSERT INTO CaoZuoLOG (Code, xtdatetime, NAME) VALUES (3, '2015-06-03 10:00:00', NULL);

CREATE TABLE LieMing (
    BillName VARCHAR(40),
    A0 VARCHAR(40)
);

CREATE TABLE Report (
    Code INTEGER,
    Configured VARCHAR(40),
    BillName VARCHAR(40),
    ReportName VARCHAR(40),
    ReportFile {BLOB}
);

CREATE TABLE Department (
    DEPT_NO INTEGER NOT NULL PRIMARY KEY,
    DEPT_NAME VARCHAR(40) NOT NULL UNIQUE,
    HEAD_DEPT INTEGER NOT NULL,
    LOCATION INTEGER NOT NULL
);
INSERT INTO Department (DEPT_NO, DEPT_NAME, HEAD_DEPT, LOCATION) VALUES (1, '车缝一组', -1, 1);

CREATE TABLE employee (
    dept_no INTEGER,
    sal_no INTEGER,
    emp_no VARCHAR(10) NOT NULL PRIMARY KEY,
    emp_name VARCHAR(40),
    Job VARCHAR(40)
);
INSERT INTO employee (dept_no, sal_no, emp_no, emp_name, Job) VALUES (1, 1, '001', '王一', '车工');

CREATE TABLE Leaveemployee (
    dept_no INTEGER,
    sal_no INTEGER,
    emp_no VARCHAR(10) NOT NULL PRIMARY KEY,
    emp_name VARCHAR(40),
    Job VARCHAR(40),
    LeaveDate DATE,
    LeaveReason VARCHAR(100)
);

CREATE TABLE FCut (
    DingDanHao VARCHAR(20) NOT NULL,
    ChuangHao SMALLINT NOT NULL,
    RiQi DATE,
    Zu VARCHAR(40),
    ZongChuangCi INTEGER,
    ZhuYiShiXiang VARCHAR(100),
    ZDGangHao VARCHAR(20),
    CaoZuoYuan VARCHAR(40),
    Printed SMALLINT DEFAULT 0,
    PRIMARY KEY (DingDanHao, ChuangHao)
);
INSERT INTO FCut (DingDanHao, ChuangHao, RiQi, Zu) VALUES ('D1', 1, '2015-06-01', '车缝一组');

CREATE TABLE DINGDAN (
    DingDanHao VARCHAR(20) NOT NULL PRIMARY KEY,
    KuanHao VARCHAR(40),
    kehu VARCHAR(60),
    kekuan VARCHAR(40),
    dingdanshu INTEGER,
    kuanshi VARCHAR(60),
    zhiyang VARCHAR(40),
    buzhong VARCHAR(40),
    CBDJ {DECIMAL},
    zubie VARCHAR(40),
    beizhu VARCHAR(200),
    xiadanriqi DATE,
    shoudanriqi DATE,
    wanchengriqi DATE,
    CHRQ DATE,
    scriqi INTEGER,
    CaoZuoYuan VARCHAR(40),
    TiaoMaHead INTEGER,
    WanCheng SMALLINT DEFAULT 0,
    HeDingRiQi DATE,
    KaiShiRiQi DATE,
    JieShuRiQi DATE,
    GongXuLiang INTEGER,
    kaicairiqi DATE
);
INSERT INTO DINGDAN (DingDanHao, KuanHao, dingdanshu, xiadanriqi, TiaoMaHead) VALUES ('D1', 'K1', 120, '2015-06-01', 1001);

CREATE TABLE DINGDANMINGXI (
    DingDanHao VARCHAR(20) NOT NULL,
    SEHAO VARCHAR(40),
    CHIMA VARCHAR(40),
    SHULIANG INTEGER NOT NULL DEFAULT 0,
    COL_S SMALLINT,
    ROW_S SMALLINT
);
INSERT INTO DINGDANMINGXI (DingDanHao, SEHAO, CHIMA, SHULIANG, COL_S, ROW_S) VALUES ('D1', '红', 'M', 120, 2, 2);

CREATE TABLE Color (
    Code INTEGER,
    colorname VARCHAR(20)
);
INSERT INTO Color (Code, colorname) VALUES (1, '红');
CREATE TABLE ChiMa (
    Code INTEGER,
    ChiMaName VARCHAR(20)
);
INSERT INTO ChiMa (Code, ChiMaName) VALUES (1, 'M');

CREATE TABLE HideDate (
    RiQi DATE
);

CREATE TABLE EmployeeAddin (
    Emp_No VARCHAR(10) NOT NULL PRIMARY KEY
);

CREATE TABLE DelGongHao (
    DelGongHao VARCHAR(10),
    DelName VARCHAR(40),
    DelDateTime VARCHAR(10),
    SaveGongHao VARCHAR(10) NOT NULL PRIMARY KEY
);

CREATE TABLE gz (
    gonghao VARCHAR(10)
);

CREATE TABLE CodeTable (
    FieldName VARCHAR(20) NOT NULL,
    Code VARCHAR(40) NOT NULL,
    InputCode INTEGER
);

CREATE VIEW ALLEmployee AS
    SELECT emp_no, emp_name, Job, dept_no FROM employee
    UNION ALL
    SELECT emp_no, emp_name, Job, dept_no FROM Leaveemployee;

CREATE TABLE KuanHao (
    KuanHao VARCHAR(40) NOT NULL,
    RiQi DATE,
    XiuGaiRiQi DATE,
    CaoZuoYuan VARCHAR(40),
    HeDing SMALLINT NOT NULL DEFAULT 0,
    SHGongXu INTEGER NOT NULL DEFAULT 0,
    Code INTEGER,
    CaiJia {DECIMAL}
);
INSERT INTO KuanHao (KuanHao, RiQi, Code) VALUES ('K1', '2015-05-01', 7);
INSERT INTO KuanHao (KuanHao, RiQi, Code) VALUES ('K2', '2015-05-02', 8);
INSERT INTO KuanHao (KuanHao, RiQi, Code) VALUES ('K3', '2015-05-03', 9);

CREATE TABLE STYLE (
    KuanHao VARCHAR(40) NOT NULL,
    GX INTEGER NOT NULL,
    GongXuHao INTEGER NOT NULL,
    GongXuMing VARCHAR(60),
    JiaGe1 {DECIMAL},
    JiaGe2 {DECIMAL},
    JiaGe3 {DECIMAL},
    FuDongBiLi {DECIMAL},
    FanGongBiLi {DECIMAL},
    LeiXing VARCHAR(40)
);
INSERT INTO STYLE (KuanHao, GX, GongXuHao, GongXuMing, JiaGe1, LeiXing) VALUES ('K1', 1, 1, '合肩', 0.35, '上衣');

-- K1 has a picture, K2 a picture row without a picture, K3 none; '/../../x' is no extension
-- a file may take.
CREATE TABLE KuanHaoPic (
    KuanHao VARCHAR(40) NOT NULL,
    Picture {BLOB},
    Extension VARCHAR(10)
);
INSERT INTO KuanHaoPic (KuanHao, Picture, Extension) VALUES ('K2', NULL, '/../../x');

CREATE TABLE GongXuMing (
    xuhao INTEGER,
    gongxuming VARCHAR(60)
);

CREATE TABLE UNITS (
    FLCode VARCHAR(40),
    FLGroup VARCHAR(40),
    YN SMALLINT,
    UnitCode VARCHAR(40),
    UnitName VARCHAR(40),
    ABC VARCHAR(40),
    Price {DECIMAL}
);
INSERT INTO UNITS (FLCode, FLGroup, YN, UnitCode, UnitName, ABC, Price) VALUES ('00000', '', 1, '', '外部单位', 'WBDW', NULL);
INSERT INTO UNITS (FLCode, FLGroup, YN, UnitCode, UnitName, ABC, Price) VALUES ('0000000001', '00000', NULL, 'W01', '绣花厂', 'XHC', 1.5);

-- The order's tables: the bundle number as text under a key, no outsourcing price level.
CREATE TABLE C1001 (
    ZhaHao VARCHAR(10) NOT NULL PRIMARY KEY,
    SeHao VARCHAR(40),
    ChiMa VARCHAR(40),
    ShuLiang INTEGER,
    ChuangHao SMALLINT,
    Col_S SMALLINT,
    Row_S SMALLINT,
    GangHao VARCHAR(20)
);
INSERT INTO C1001 (ZhaHao, SeHao, ChiMa, ShuLiang, ChuangHao, Col_S, Row_S) VALUES ('00001', '红', 'M', 12, 1, 2, 2);
CREATE TABLE T1001 (
    TiaoMa INTEGER NOT NULL,
    GongHao VARCHAR(10),
    ZhaHao INTEGER,
    GongXu SMALLINT,
    ShuLiang {DECIMAL},
    JiaGeFlag SMALLINT,
    RiQi DATE,
    RuFeiRen VARCHAR(40),
    RuFeiRiQi {DATETIME},
    Code {IDENTITY}
);
INSERT INTO T1001 (TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang, JiaGeFlag, RiQi) VALUES (1001, '001', 1, 1, 12, 1, '2015-06-02');
CREATE TABLE W1001 (
    PiHao VARCHAR(40),
    DWFLCode VARCHAR(40),
    BiaoZhi VARCHAR(40),
    ZhaHao INTEGER,
    GongXu SMALLINT,
    ShuLiang {DECIMAL},
    RiQi DATE,
    RuFeiRen VARCHAR(40),
    ZhaiYao VARCHAR(40)
);
INSERT INTO W1001 (PiHao, DWFLCode, BiaoZhi, ZhaHao, GongXu, ShuLiang, RiQi) VALUES ('P1', '0000000001', '发出', 1, 1, 12, '2015-06-03');
