-- Creates a new account set. Runs on SQLite and PostgreSQL: the program replaces
-- {IDENTITY}, {BLOB}, {DATETIME}, {NOW}, {TODAY} and {DECIMAL} with what the engine needs,
-- and runs every statement in one transaction.

CREATE TABLE CONF (
    Configured VARCHAR(200),
    TiaoMaHead VARCHAR(40)
);
-- 100 flags: schema tag "DF" at 24-25 and the schema version at 26-33, so that a new account
-- set logs in without an upgrade; orders first with continued bundle numbering (55), the pair
-- the configuration window allows.
INSERT INTO CONF (Configured, TiaoMaHead) VALUES ('05000000001100000000000DF202612260000000000000000000001000000000000000000000000000000000000000000000', '1000');

CREATE TABLE KOULING (
    YongHuMing VARCHAR(40) NOT NULL PRIMARY KEY,
    XingMing VARCHAR(40),
    MiMa VARCHAR(200),
    Permission VARCHAR(350)
);
-- Login names compare without regard to case, so names that differ only in case are one name.
CREATE UNIQUE INDEX KOULING_YongHuMing_ci ON KOULING (LOWER(YongHuMing));
-- The built-in administrator. It has no password here: creating an account set sets one.
INSERT INTO KOULING (YongHuMing, XingMing, MiMa, Permission) VALUES ('Admin', '系统管理员', '', NULL);

CREATE TABLE CaZuLog (
    Code {IDENTITY},
    CaZuName VARCHAR(40),
    CoPuName VARCHAR(40),
    HeadName VARCHAR(40),
    BillName VARCHAR(40),
    Val1 VARCHAR(100),
    Val2 VARCHAR(100),
    Val3 VARCHAR(100),
    Val4 VARCHAR(100),
    Val5 VARCHAR(100),
    Val6 VARCHAR(100),
    SQLDateTime {DATETIME}
);

CREATE TABLE BackupName (
    Code {IDENTITY},
    DBName VARCHAR(40),
    DDate DATE,
    FileName VARCHAR(200)
);

CREATE TABLE LPZ (
    Code {IDENTITY},
    BillName VARCHAR(40),
    Configured VARCHAR(40),
    Col INTEGER,
    A0 VARCHAR(40), A1 VARCHAR(40), A2 VARCHAR(40), A3 VARCHAR(40), A4 VARCHAR(40), A5 VARCHAR(40), A6 VARCHAR(40), A7 VARCHAR(40), A8 VARCHAR(40), A9 VARCHAR(40), A10 VARCHAR(40), A11 VARCHAR(40), A12 VARCHAR(40), A13 VARCHAR(40), A14 VARCHAR(40), A15 VARCHAR(40), A16 VARCHAR(40), A17 VARCHAR(40), A18 VARCHAR(40), A19 VARCHAR(40), A20 VARCHAR(40), A21 VARCHAR(40)
);
INSERT INTO LPZ (BillName, Configured, Col, A0, A1, A2, A3, A4, A5, A6, A7, A8, A9)
    VALUES ('DWXX', '1100000000', 9, '单位编号', '单位名称', '单位2', '单位3', '单位4', '单位5', '单位6', '单位7', '单位8', '单位9');
INSERT INTO LPZ (BillName, Configured, Col) VALUES ('GZXX', '1100000000', 19);

-- Report templates: one row per template of a print code's group; ReportFile holds the file.
CREATE TABLE Report (
    Code INTEGER,
    Configured VARCHAR(40),
    BillName VARCHAR(40),
    ReportName VARCHAR(40),
    ReportFile {BLOB}
);

-- Departments form a tree under the root "机构", which has no row: HEAD_DEPT is the parent's
-- DEPT_NO, -1 directly under the root; LOCATION orders siblings. Names are unique because
-- lays and orders refer to a department by its name.
CREATE TABLE Department (
    DEPT_NO INTEGER NOT NULL PRIMARY KEY,
    DEPT_NAME VARCHAR(40) NOT NULL UNIQUE,
    HEAD_DEPT INTEGER NOT NULL,
    LOCATION INTEGER NOT NULL
);

-- Current employees; emp_no is what captured work stores in GongHao (10 characters at most).
CREATE TABLE employee (
    dept_no INTEGER,
    sal_no INTEGER,
    emp_no VARCHAR(10) NOT NULL PRIMARY KEY,
    emp_name VARCHAR(40),
    Job VARCHAR(40)
);
CREATE INDEX employee_dept_no ON employee (dept_no);

-- Employees who left, with the day and the reason.
CREATE TABLE Leaveemployee (
    dept_no INTEGER,
    sal_no INTEGER,
    emp_no VARCHAR(10) NOT NULL PRIMARY KEY,
    emp_name VARCHAR(40),
    Job VARCHAR(40),
    LeaveDate DATE,
    LeaveReason VARCHAR(100)
);
CREATE INDEX Leaveemployee_dept_no ON Leaveemployee (dept_no);

-- One row per lay of an order. Zu is the cutting group: a department's name, kept as it was
-- when the lay was cut. ZongChuangCi runs across all orders per month or year (by RiQi).
CREATE TABLE FCut (
    DingDanHao VARCHAR(20) NOT NULL,
    ChuangHao SMALLINT NOT NULL,
    RiQi DATE,
    Zu VARCHAR(40),
    ZongChuangCi INTEGER,
    ZhuYiShiXiang VARCHAR(100),
    ZDGangHao VARCHAR(20),
    CaoZuoYuan VARCHAR(40),
    CCFS INTEGER,
    Printed SMALLINT DEFAULT 0,
    PRIMARY KEY (DingDanHao, ChuangHao)
);
CREATE INDEX FCut_Zu ON FCut (Zu);
CREATE INDEX FCut_RiQi ON FCut (RiQi);

-- One row per order. TiaoMaHead is the bar-code head that names the order's tables C<head>,
-- T<head> and W<head>: a whole number of 4 to 8 digits, unique, issued under a lock. Order
-- numbers compare without regard to case, so two orders never differ only in case.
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
    TiaoMaHead INTEGER NOT NULL,
    Stop SMALLINT NOT NULL DEFAULT 0 CHECK (Stop IN (0, 1)),
    WanCheng SMALLINT NOT NULL DEFAULT 0 CHECK (WanCheng IN (0, 1)),
    HeDingRiQi DATE,
    KaiShiRiQi DATE,
    JieShuRiQi DATE,
    GongXuLiang INTEGER,
    kaicairiqi DATE
);
CREATE UNIQUE INDEX DINGDAN_DingDanHao_ci ON DINGDAN (LOWER(DingDanHao));
CREATE UNIQUE INDEX DINGDAN_TiaoMaHead ON DINGDAN (TiaoMaHead);
CREATE INDEX DINGDAN_xiadanriqi ON DINGDAN (xiadanriqi);
CREATE INDEX DINGDAN_KuanHao ON DINGDAN (KuanHao);

-- An order's colour by size quantities; COL_S and ROW_S are the size's and the colour's
-- positions in the order's matrix, 2 for the first.
CREATE TABLE DINGDANMINGXI (
    DingDanHao VARCHAR(20) NOT NULL,
    SEHAO VARCHAR(40),
    CHIMA VARCHAR(40),
    SHULIANG INTEGER NOT NULL DEFAULT 0,
    COL_S SMALLINT,
    ROW_S SMALLINT
);
CREATE INDEX DINGDANMINGXI_DingDanHao ON DINGDANMINGXI (DingDanHao);

-- Colour and size names of the lists; Code is the list order.
CREATE TABLE COLOR (
    Code INTEGER,
    FullName VARCHAR(40)
);
CREATE UNIQUE INDEX COLOR_FullName ON COLOR (FullName);
CREATE TABLE CHIMA (
    Code INTEGER,
    FullName VARCHAR(40)
);
CREATE UNIQUE INDEX CHIMA_FullName ON CHIMA (FullName);

-- Administration: the weekdays and dates kept as holidays, and the log viewer's range index.
CREATE TABLE HideWeek (
    Week VARCHAR(40)
);
CREATE TABLE HideDate (
    RiQi DATE
);
CREATE INDEX CaZuLog_SQLDateTime ON CaZuLog (SQLDateTime, Code);

-- Employee numbers in use, current or departed: the unique key is what keeps two desktops
-- from giving one number to two people.
CREATE TABLE EmployeeAddin (
    Emp_No VARCHAR(10) NOT NULL PRIMARY KEY
);

-- Deleted employees: their captured work stays under SaveGongHao ("XX" + six digits), which
-- reports show under DelName.
CREATE TABLE DelGongHao (
    DelGongHao VARCHAR(10),
    DelName VARCHAR(40),
    DelDateTime VARCHAR(10),
    SaveGongHao VARCHAR(10) NOT NULL PRIMARY KEY
);

-- Kept in step with the employee numbers for wage tools outside the program.
CREATE TABLE gz (
    gonghao VARCHAR(10)
);
CREATE INDEX gz_gonghao ON gz (gonghao);

-- Code lists; FieldName 'JOB' holds the job titles.
CREATE TABLE CodeTable (
    FieldName VARCHAR(20) NOT NULL,
    Code VARCHAR(40) NOT NULL,
    InputCode INTEGER,
    UNIQUE (FieldName, Code)
);

-- Every employee number that captured work may name, current or departed.
CREATE VIEW ALLEmployee AS
    SELECT emp_no, emp_name, Job, dept_no FROM employee
    UNION ALL
    SELECT emp_no, emp_name, Job, dept_no FROM Leaveemployee;

-- Styles. One header row per style; Code is drawn by the database, so no two desktops get
-- the same one and a deleted style's code (the stem of its picture file) is never reused.
CREATE TABLE KuanHao (
    KuanHao VARCHAR(40) NOT NULL,
    RiQi DATE,
    XiuGaiRiQi DATE,
    CaoZuoYuan VARCHAR(40),
    HeDing SMALLINT NOT NULL DEFAULT 0,
    Stop SMALLINT,
    SHGongXu INTEGER NOT NULL DEFAULT 0,
    Code {IDENTITY},
    KuanShi VARCHAR(40),
    ChengFen VARCHAR(40),
    BuZhong VARCHAR(40),
    ZhiYang VARCHAR(40),
    CaiJia {DECIMAL},
    Remarks VARCHAR(40)
);
CREATE UNIQUE INDEX KuanHao_KuanHao ON KuanHao (KuanHao);

-- One row per process of a style; GX is the row order, GongXuHao the number tickets carry.
CREATE TABLE STYLE (
    KuanHao VARCHAR(40) NOT NULL,
    GX INTEGER NOT NULL,
    GongXuHao INTEGER NOT NULL,
    GongXuMing VARCHAR(60),
    JiaGe1 {RATE},
    JiaGe2 {RATE},
    JiaGe3 {RATE},
    FuDongBiLi {DECIMAL},
    FanGongBiLi {DECIMAL},
    DYLX VARCHAR(40),
    QuotaGX SMALLINT,
    Remarks VARCHAR(40)
);
CREATE UNIQUE INDEX STYLE_KuanHao_GongXuHao ON STYLE (KuanHao, GongXuHao);

-- A style's picture: FileName is "<Code>.<extension>" in the style picture folder. Picture
-- and Extension are the storage of older account sets, only copied along.
CREATE TABLE KuanHaoPic (
    KuanHao VARCHAR(40) NOT NULL,
    FileName VARCHAR(80),
    Picture {BLOB},
    Extension VARCHAR(10)
);
CREATE INDEX KuanHaoPic_KuanHao ON KuanHaoPic (KuanHao);

-- Rate ratio of one process of a style for one size; a missing row counts as 1.
CREATE TABLE ChiMaPrice (
    KuanHao VARCHAR(40),
    GongXu SMALLINT,
    ChiMa VARCHAR(40),
    ChiMaBL {DECIMAL}
);
CREATE INDEX ChiMaPrice_KuanHao_GongXu ON ChiMaPrice (KuanHao, GongXu);
-- One ratio per size: a size stored twice would be paid twice.
CREATE UNIQUE INDEX ChiMaPrice_KuanHao_GongXu_ChiMa ON ChiMaPrice (KuanHao, GongXu, ChiMa);

-- The process-name dictionary, in xuhao order.
CREATE TABLE GongXuMing (
    xuhao INTEGER,
    gongxuming VARCHAR(60)
);

-- Partner units and their categories: a record's code is its group's code plus five digits
-- ("00000" is the root); YN 1 marks a category, which has at least one member. The name
-- column (configured in LPZ 'DWXX') is unique over the table, checked by the program.
CREATE TABLE Btype (
    FLCode VARCHAR(40) NOT NULL PRIMARY KEY,
    FLGroup VARCHAR(40),
    YN SMALLINT,
    PaiLie INTEGER,
    DW0 VARCHAR(40),
    DW1 VARCHAR(40),
    DW2 VARCHAR(40),
    DW3 VARCHAR(40),
    DW4 VARCHAR(40),
    DW5 VARCHAR(40),
    DW6 VARCHAR(40),
    DW7 VARCHAR(40),
    DW8 VARCHAR(40),
    DW9 VARCHAR(40),
    PinYin VARCHAR(40),
    Total {DECIMAL}
);
CREATE INDEX Btype_FLGroup ON Btype (FLGroup);

-- Wage sheets: one row per sheet, PaiLie its place in the list, KSRQ-JSRQ the period its
-- wages were last computed for. The keys keep two desktops from adding one name twice.
CREATE TABLE GongZi (
    FLCode VARCHAR(40) NOT NULL PRIMARY KEY,
    PaiLie INTEGER,
    KSRQ DATE,
    JSRQ DATE,
    Remarks VARCHAR(40)
);
-- One line per sheet and employee: ADD1 piece wage and ADD2 time wage (computed), ADD3-ADD12
-- added and MINUS1-MINUS10 deducted amounts (typed), OK_NO 1 when paid.
CREATE TABLE GongZi_MX (
    FLCode VARCHAR(40) NOT NULL,
    GongHao VARCHAR(40) NOT NULL,
    ADD1 {DECIMAL},
    ADD2 {DECIMAL},
    ADD3 {DECIMAL},
    ADD4 {DECIMAL},
    ADD5 {DECIMAL},
    ADD6 {DECIMAL},
    ADD7 {DECIMAL},
    ADD8 {DECIMAL},
    ADD9 {DECIMAL},
    ADD10 {DECIMAL},
    ADD11 {DECIMAL},
    ADD12 {DECIMAL},
    MINUS1 {DECIMAL},
    MINUS2 {DECIMAL},
    MINUS3 {DECIMAL},
    MINUS4 {DECIMAL},
    MINUS5 {DECIMAL},
    MINUS6 {DECIMAL},
    MINUS7 {DECIMAL},
    MINUS8 {DECIMAL},
    MINUS9 {DECIMAL},
    MINUS10 {DECIMAL},
    OK_NO SMALLINT CHECK (OK_NO IN (0, 1)),
    Remarks VARCHAR(40),
    PRIMARY KEY (FLCode, GongHao)
);

-- Totals the database keeps per order (bar-code head): per process the positive quantities of
-- T<head>, and under process -100000 the cut total of C<head>, whose row marks an order whose
-- tables keep them. Triggers made with each order's tables keep them; an order made before
-- has no row and is summed from its tables. Created again (if missing) with the next order.
CREATE TABLE OrderTotals (
    TiaoMaHead INTEGER NOT NULL,
    GongXu INTEGER NOT NULL,
    ShuLiang NUMERIC(18,4) NOT NULL,
    PRIMARY KEY (TiaoMaHead, GongXu)
);

-- One row per line of a batch-capture source (a phone file, a collector's file or table)
-- that a run has dealt with, captured or refused: a line read again is skipped, so a file
-- imported twice or by two desktops at once counts each line once. LineKey is the SHA-256 of
-- the line as hex; TiaoMa and Code name the stored capture.
CREATE TABLE ImportLedger (
    LineKey CHAR(64) NOT NULL PRIMARY KEY,
    Source VARCHAR(20),
    FileName VARCHAR(260),
    LineNo INTEGER,
    TiaoMaHead VARCHAR(20),
    TiaoMa INTEGER,
    Code INTEGER,
    Outcome SMALLINT,
    RuFeiRen VARCHAR(20),
    RuFeiRiQi {DATETIME}
);
CREATE TABLE WF_Bill (
    DingDanHao VARCHAR(20),
    WF_Code VARCHAR(20),
    RiQi DATE,
    Unit VARCHAR(40),
    Total INTEGER,
    CaoZuoYuan VARCHAR(40),
    ZhaiYao VARCHAR(100)
);
CREATE UNIQUE INDEX WF_Bill_DingDanHao_WF_Code_Unit ON WF_Bill (DingDanHao, WF_Code, Unit);
CREATE INDEX WF_Bill_Unit_RiQi ON WF_Bill (Unit, RiQi);
