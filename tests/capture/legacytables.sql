-- The older table layout of one customer, which the program reads and writes but never makes:
-- tiaomahead gives a bar-code head's order, and the order number names its bundle table
-- C<order> and its captured-ticket table T<order>. {ORDER} is the order number.
CREATE TABLE IF NOT EXISTS tiaomahead (
    tiaoma BIGINT,
    dingdanhao VARCHAR(20)
);
CREATE TABLE C{ORDER} (
    zhahao INTEGER,
    shuliang INTEGER,
    sehao VARCHAR(40),
    chima VARCHAR(40),
    chuanghao INTEGER,
    tiaoma VARCHAR(20)
);
CREATE TABLE T{ORDER} (
    code {IDENTITY},
    tiaoma INTEGER,
    gonghao VARCHAR(20),
    zhahao INTEGER,
    gongxu INTEGER,
    shuliang INTEGER,
    riqi DATE,
    rufeiriqi DATE,
    sehao VARCHAR(40),
    chima VARCHAR(40),
    jiageflag INTEGER,
    rufeiren VARCHAR(20)
);
