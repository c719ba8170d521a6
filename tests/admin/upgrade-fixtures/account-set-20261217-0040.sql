-- Creates a new account set. Runs on SQLite and PostgreSQL: the program replaces
-- {IDENTITY}, {BLOB}, {DATETIME}, {NOW}, {TODAY} and {DECIMAL} with what the engine needs,
-- and runs every statement in one transaction.

CREATE TABLE CONF (
    Configured VARCHAR(200),
    TiaoMaHead VARCHAR(40)
);
-- 100 flags: schema tag "DF" at 24-25 and the schema version at 26-33, so that a new account
-- set logs in without an upgrade.
INSERT INTO CONF (Configured, TiaoMaHead) VALUES ('05000000001100000000000DF201604200000000000000000000000000000000000000000000000000000000000000000000', '1000');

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
    Code INTEGER NOT NULL PRIMARY KEY,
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
