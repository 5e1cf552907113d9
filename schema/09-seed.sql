-- Seed rows of a new installation database. Parameters bound by the installer:
--   :store_no       the own store number
--   :operator_pass  the salted hash of the initial password of operator 01

-- The store number is read directly at start-up; the version tells the schema upgrade
-- where to begin. Every other setting is inserted by its first reader.
insert into wq_configure (name, myvalue) values ('STORE_NO', :store_no);
insert into wq_configure (name, myvalue) values ('WQVERSION', '3.2');

-- Counters. The server clock is read through the BOOKINFO row; partners 1 and 2 exist.
insert into wq_maxid (ctype, max_id) values ('BOOKINFO', 0);
insert into wq_maxid (ctype, max_id) values ('CLIENT', 2);
insert into wq_maxid (ctype, max_id) values ('PAYOTHER', 0);
insert into wq_maxid (ctype, max_id) values ('REMARK', 0);
insert into wq_maxid (ctype, max_id) values ('ACCOUNT', 0);

-- The own store and its default warehouse.
insert into wq_store (id, store_no, store_name, remark) values (1, :store_no, '本店', '');
set generator gen_wq_store_id to 1;
insert into wq_lib_info (id, lib_name, store_no, remark) values (1, '一号仓', :store_no, '');

-- Partner 1 is the walk-in retail customer, partner 2 the own company.
insert into wq_client (store_no, id, ctype, name, sts, trans_flag, sub_lib, sub_money, tot_money, ibdiscount)
  values (:store_no, 1, 'C', '零售客户', '0', '0', 0, 0, 0, 1.0);
insert into wq_client (store_no, id, ctype, name, sts, trans_flag, sub_lib, sub_money, tot_money, ibdiscount)
  values (:store_no, 2, 'U', '本店', '0', '0', 0, 0, 0, 1.0);

-- The administrator.
insert into wq_operator (store_no, id, name, pass, ibposition, rank, department, sts, sts_time)
  values (:store_no, '01', '系统管理员', :operator_pass, '总经理', '0', '系统管理', '0', current_timestamp);

-- Every right for the administrator, except "retail only", which would narrow the windows.
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKIN_INPUT',         'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKOUT_INPUT',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'RECEIVEORDER_INPUT',   'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'MADEORDER_INPUT',      'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKBACK_INPUT',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'RECEIVEMONEY_INPUT',   'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'PAYMONEY_INPUT',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'TRANSFERSTORE_INPUT',  'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKDIST_INPUT',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKSALE_INPUT',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKINFO_INPUT',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'PROVIDER_INPUT',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'CLIENT_INPUT',         'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'ONLYSALE_INPUT',       'N', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKRENT_INPUT',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKDISTBACK_INPUT',   'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'TIMELIMT_INPUT',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'MONEYPAYPRE_INPUT',    'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'SALEPAYPRE_INPUT',     'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'ININVOICE_INPUT',      'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'OUTINVOICE_INPUT',     'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'QUERYORDER',           'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKIN_SELE',          'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKOUT_SELE',         'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKSALE_SELE',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'RECEIVEORDER_SELE',    'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'MADEORDER_SELE',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKBACK_SELE',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'RECEIVEMONEY_SELE',    'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'PAYMONEY_SELE',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'TRANSFERSTORE_SELE',   'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKDIST_SELE',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'ORDERINCANCEL_SELE',   'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'ORDEROUTCANCEL_SELE',  'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKRENT_SELE',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'PROVIDER_SELE',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'CLIENT_SELE',          'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'MEMBER_SELE',          'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKDISTBACK_SELE',    'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'SUBSTOREDATA_SELE',    'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'TIMELIMT_SELE',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'MONEYPAYPRE_SELE',     'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'SALEPAYPRE_SELE',      'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'MONEYPFDTL_SELE',      'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'ININVOICE_SELE',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'OUTINVOICE_SELE',      'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKIN_MODI',          'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKOUT_MODI',         'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'RECEIVEORDER_MODI',    'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'MADEORDER_MODI',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKBACK_MODI',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'RECEIVEMONEY_MODI',    'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'PAYMONEY_MODI',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'TRANSFERSTORE_MODI',   'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKDIST_MODI',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'INUPDATEPRICE',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'OUTUPDATEPRICE',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKINFO_MODI',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'UPDATEDISCOUNT',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'PROVIDER_MODI',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'CLIENT_MODI',          'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'MEMBER_MODI',          'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'TRANSORDER_MODI',      'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKDISTBACK_MODI',    'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'ORDERMMSTSNORM_MODI',  'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'ORDERMEMOSTS2_MODI',   'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'TIMELIMT_MODI',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'CHECKEDORDER_MODI',    'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'TELLMSGOUT_MODI',      'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'TELLMSGIN_MODI',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'MEMBERTOTMONEY_MODI',  'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'MEMBERALONEPASS_MODI', 'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'ORDERADDMESG_MODI',    'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'ORDERADDMESG1_MODI',   'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'ORDERADDMESG2_MODI',   'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'PAYORDERINVOICE_MODI', 'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'UPTLOADDISCOUNT_MODI', 'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'UPTSELLDISCOUNT_MODI', 'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'MONEYPAYPRE_MODI',     'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKIN_DELE',          'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKOUT_DELE',         'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'RECEIVEORDER_DELE',    'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'MADEORDER_DELE',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKBACK_DELE',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'RECEIVEMONEY_DELE',    'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'PAYMONEY_DELE',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'TRANSFERSTORE_DELE',   'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKDIST_DELE',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'ORDERINCANCEL_DELE',   'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'ORDEROUTCANCEL_DELE',  'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKRENT_DELE',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'MONEYPAYPRE_DELE',     'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'MONEYPAYOTHER_DELE',   'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'TRANSORDER_DELE',      'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKINFO_DELE',        'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BOOKDISTBACK_DELE',    'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'UNMODILIB_DELE',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'INVENTORY_DELE',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'ININVOICE_DELE',       'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'OUTINVOICE_DELE',      'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'OPERATOR_SET',         'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'SYSTEM_SET',           'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'FST_LIB',              'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'PRN_CLIENT',           'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'COUNT_LIB',            'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BROW_LOG',             'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'BACKUPDATA',           'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'CLASSCHECK',           'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'ALLCHECK',             'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'LIBCHECK',             'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'DATAMERGE',            'Y', :store_no);
insert into wq_operatormemo (id, yourright, cflag, store_no) values ('01', 'TRANS_SELE',           'Y', :store_no);

-- Dictionaries. The code relies on several of these words and on keys 1, 4 and 8.
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKOUT', 1, '挂帐');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKOUT', 2, '支票');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKOUT', 3, '汇款');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKOUT', 4, '现金');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKOUT', 5, '刷卡');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKIN_STS', 0, '正常');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKIN_STS', 2, '已转');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKIN_STS', 8, '已核');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKINFO_STS', 0, '正常');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKINFO_STS', 1, '已订');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKINFO_STS', 2, '已转');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKINFO_STS', 3, '缺货');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKINFO_STS', 4, '已阅');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKINFO_STS', 5, '网上销售');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKINFO_STS', 6, '借出');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKINFO_STS', 7, '已还');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKINFO_STS', 8, '重点');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKINFO_STS', 9, '停售');
insert into wq_dict (name, key_id, key_word) values ('WQ_BUSI_CLASS', 1, '图书');
insert into wq_dict (name, key_id, key_word) values ('WQ_BUSI_CLASS', 2, '音像');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKSELF', 1, '不区分');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKSELF', 2, '特价类');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 1, 'A 马克思主义、列宁主义、毛泽东思想');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 2, 'B 哲学、宗教');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 3, 'C 社会科学总论');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 4, 'D 政治、法律');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 5, 'E 军事');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 6, 'F 经济');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 7, 'G 文化、科学、教育、体育');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 8, 'H 语言、文字');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 9, 'I 文学');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 10, 'J 艺术');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 11, 'K 历史、地理');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 12, 'N 自然科学总论');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 13, 'O 数理科学和化学');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 14, 'P 天文学、地球科学');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 15, 'Q 生物科学');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 16, 'R 医药、卫生');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 17, 'S 农业科学');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 18, 'T 工业技术');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 19, 'U 交通运输');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 20, 'V 航空、航天');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 21, 'X 环境科学、安全科学');
insert into wq_dict (name, key_id, key_word) values ('WQ_ISBN', 22, 'Z 综合性图书');
insert into wq_dict (name, key_id, key_word) values ('WQ_MEDIA', 1, '纸质');
insert into wq_dict (name, key_id, key_word) values ('WQ_MEDIA', 2, '音像');
insert into wq_dict (name, key_id, key_word) values ('WQ_MEDIA', 3, '电子');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKSIZE', 1, '16开');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKSIZE', 2, '32开');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKSIZE', 3, '大32开');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKCOVER', 1, '平装');
insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKCOVER', 2, '精装');
insert into wq_dict (name, key_id, key_word) values ('WQ_SENTMODE', 1, '自提');
insert into wq_dict (name, key_id, key_word) values ('WQ_SENTMODE', 2, '送货');
insert into wq_dict (name, key_id, key_word) values ('WQ_SENTMODE', 3, '邮寄');
insert into wq_dict (name, key_id, key_word) values ('WQ_SENTMODE', 4, '托运');
insert into wq_dict (name, key_id, key_word) values ('WQ_UserMode', 1, 'A类');
insert into wq_dict (name, key_id, key_word) values ('WQ_UserMode', 2, '分店');
insert into wq_dict (name, key_id, key_word) values ('WQ_UserMode', 3, '总发');
insert into wq_dict (name, key_id, key_word) values ('JX_REMARK_STS', 0, '未处理');
insert into wq_dict (name, key_id, key_word) values ('JX_REMARK_STS', 1, '已处理');

-- Keys below max_id are system entries that cannot be changed or deleted.
insert into wq_reserve (name, max_id) values ('WQ_BOOKOUT', 5);
insert into wq_reserve (name, max_id) values ('WQ_BOOKIN_STS', 9);
insert into wq_reserve (name, max_id) values ('WQ_BOOKINFO_STS', 8);
insert into wq_reserve (name, max_id) values ('WQ_BUSI_CLASS', 3);
insert into wq_reserve (name, max_id) values ('WQ_BOOKSELF', 3);
insert into wq_reserve (name, max_id) values ('WQ_UserMode', 4);

-- Parameter lists kept in step with the dictionaries above: pay modes (7: settled at once;
-- 15), own classes (2, 4, 5, 9, 14), business classes (10). List 1 is made at start-up.
insert into wq_busclass (id, name, taxrate) values (7, '挂帐', 0);
insert into wq_busclass (id, name, taxrate) values (7, '支票', 1);
insert into wq_busclass (id, name, taxrate) values (7, '汇款', 0);
insert into wq_busclass (id, name, taxrate) values (7, '现金', 1);
insert into wq_busclass (id, name, taxrate) values (7, '刷卡', 0);
insert into wq_busclass (id, name, taxrate) values (15, '挂帐', 0);
insert into wq_busclass (id, name, taxrate) values (15, '支票', 0);
insert into wq_busclass (id, name, taxrate) values (15, '汇款', 0);
insert into wq_busclass (id, name, taxrate) values (15, '现金', 0);
insert into wq_busclass (id, name, taxrate) values (15, '刷卡', 0);
insert into wq_busclass (id, name, taxrate) values (2, '不区分', 1.0);
insert into wq_busclass (id, name, taxrate) values (2, '特价类', 1.0);
insert into wq_busclass (id, name, taxrate) values (4, '不区分', 0);
insert into wq_busclass (id, name, taxrate) values (4, '特价类', 0);
insert into wq_busclass (id, name, taxrate) values (5, '不区分', 0);
insert into wq_busclass (id, name, taxrate) values (5, '特价类', 0);
insert into wq_busclass (id, name, taxrate) values (9, '不区分', 0);
insert into wq_busclass (id, name, taxrate) values (9, '特价类', 0);
insert into wq_busclass (id, name, taxrate) values (14, '不区分', 0);
insert into wq_busclass (id, name, taxrate) values (14, '特价类', 0);
insert into wq_busclass (id, name, taxrate) values (10, '图书', 0);
insert into wq_busclass (id, name, taxrate) values (10, '音像', 0);

-- Barcode label settings: the value of each box is in item_align.
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BARCONF', 1, '条码个数', 'ET_BARCODECNT', 0, 'C', '4');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BARCONF', 2, '列数', 'ET_DATABANDCOLUMNS', 0, 'C', '4');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BARCONF', 3, '行数', 'ET_AREAHEIGHT', 0, 'C', '2');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BARCONF', 4, '左边距', 'ET_PAGELEFT', 0, 'C', '0.2');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BARCONF', 5, '页头', 'ET_PAGETOP', 0, 'C', '0.2');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BARCONF', 6, '行间距', 'ET_LINESPACE', 0, 'C', '0.1');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BARCONF', 7, '列间距', 'ET_COLUMNSPACE', 0, 'C', '0');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BARCONF', 8, '条码高度', 'ET_BARHEIGHT', 0, 'C', '0.4');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BARCONF', 9, '条码线宽', 'ET_BARWIDTH', 0, 'C', '0.012');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BARCONF', 10, '字体大小', 'ET_FONTSIZE', 0, 'C', '8');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BARCONF', 11, '页长', 'ET_PAGEHEIGHT', 0, 'C', '11.693');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BARCONF', 12, '页宽', 'ET_PAGEWIDTH', 0, 'C', '8.268');

-- Standard print layouts of wholesale orders and of the retail receipt.
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_SELL', 1, '序号', 'seq_no', 8, 'N', '居中');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_SELL', 2, 'ISBN', 'isbn', 26, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_SELL', 3, '书名', 'book_name', 57, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_SELL', 4, '出版社', 'publish', 22, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_SELL', 5, '定价', 'price', 14, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_SELL', 6, '数量', 'book_num', 12, 'N', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_SELL', 7, '折扣', 'discount', 12, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_SELL', 8, '码洋', 'money_m', 18, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_SELL', 9, '实洋', 'money_s', 18, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_SALE', 1, '书名', 'book_name', 30, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_SALE', 2, '数量', 'book_num', 8, 'N', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_SALE', 3, '单价', 'price', 12, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_SALE', 4, '金额', 'money_s', 14, 'F', '居右');

-- Standard print layouts of the other orders and of the lists; widths in millimetres fill
-- an A4 portrait page between the default margins (188 mm). Field names are columns of the
-- rows each window hands to the print window.
-- Purchase and customer orders (X, Y): the same lines as a wholesale order, with the ordered quantity.
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ORDER', 1, '序号', 'seq_no', 8, 'N', '居中');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ORDER', 2, 'ISBN', 'isbn', 26, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ORDER', 3, '书名', 'book_name', 57, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ORDER', 4, '出版社', 'publish', 22, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ORDER', 5, '定价', 'price', 14, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ORDER', 6, '订数', 'book_num', 12, 'N', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ORDER', 7, '折扣', 'discount', 12, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ORDER', 8, '码洋', 'money_m', 18, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ORDER', 9, '实洋', 'money_s', 18, 'F', '居右');
-- Transfers (L): tempnumber holds the warehouse the copies leave, lib_no the one they enter.
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CHGLIB', 1, '序号', 'seq_no', 8, 'N', '居中');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CHGLIB', 2, 'ISBN', 'isbn', 26, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CHGLIB', 3, '书名', 'book_name', 55, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CHGLIB', 4, '出版社', 'publish', 22, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CHGLIB', 5, '定价', 'price', 14, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CHGLIB', 6, '数量', 'book_num', 12, 'N', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CHGLIB', 7, '转出仓', 'tempnumber', 14, 'N', '居中');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CHGLIB', 8, '转入仓', 'lib_no', 14, 'N', '居中');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CHGLIB', 9, '码洋', 'money_m', 22, 'F', '居右');
-- The book search list.
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BOOKINFO', 1, 'ISBN', 'isbn', 28, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BOOKINFO', 2, '书名', 'name', 62, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BOOKINFO', 3, '作者', 'author', 24, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BOOKINFO', 4, '出版社', 'publish', 30, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BOOKINFO', 5, '定价', 'price', 14, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BOOKINFO', 6, '折扣', 'discount', 12, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BOOKINFO', 7, '自编码', 'self_no', 18, 'C', '居左');
-- The stock query list and the stock-taking statistics.
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LIBUP', 1, 'ISBN', 'isbn', 26, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LIBUP', 2, '书名', 'name', 50, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LIBUP', 3, '出版社', 'publish', 24, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LIBUP', 4, '定价', 'price', 12, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LIBUP', 5, '仓库', 'lib_no', 8, 'N', '居中');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LIBUP', 6, '库存', 'lib', 10, 'N', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LIBUP', 7, '货位号', 'lib_position', 14, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LIBUPSUM', 1, 'ISBN', 'isbn', 26, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LIBUPSUM', 2, '书名', 'name', 50, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LIBUPSUM', 3, '出版社', 'publish', 24, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LIBUPSUM', 4, '定价', 'price', 12, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LIBUPSUM', 5, '仓库', 'lib_no', 8, 'N', '居中');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LIBUPSUM', 6, '盘点数', 'lib', 16, 'N', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LIBUPSUM', 7, '盘盈亏数', 'lib_low', 18, 'N', '居右');
-- The partner query list (suppliers, customers, members).
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CLIENT', 1, '编号', 'id', 12, 'N', '居中');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CLIENT', 2, '名称', 'name', 50, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CLIENT', 3, '联系人', 'contact', 20, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CLIENT', 4, '电话', 'phone', 30, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CLIENT', 5, '地址', 'address', 56, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CLIENT', 6, '邮编', 'postcode', 20, 'C', '居左');
-- The partner analysis.
-- The address list of the envelope window: postcode, address, then name, contact and phone.
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ENVCLIST', 1, '邮编', 'postcode', 20, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ENVCLIST', 2, '地址', 'address', 70, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ENVCLIST', 3, '名称', 'name', 50, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ENVCLIST', 4, '联系人', 'contact', 20, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ENVCLIST', 5, '电话', 'phone', 28, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ORDERCLIENTLIST', 1, '编号', 'id', 12, 'N', '居中');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ORDERCLIENTLIST', 2, '名称', 'name', 50, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ORDERCLIENTLIST', 3, '电话', 'phone', 26, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ORDERCLIENTLIST', 4, '实发数量', 'tsubbook_num', 18, 'N', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ORDERCLIENTLIST', 5, '实发码洋', 'tsubmoney_m', 22, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ORDERCLIENTLIST', 6, '实发实洋', 'tsubmoney_s', 22, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ORDERCLIENTLIST', 7, '未结款合计', 'tsubmoney_no', 20, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ORDERCLIENTLIST', 8, '已结款', 'tsubmoneypay', 18, 'F', '居右');
-- The allotted lines of the distribution window.
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BMEMODIST', 1, '客户名称', 'client_name', 40, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BMEMODIST', 2, 'ISBN', 'isbn', 26, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BMEMODIST', 3, '书名', 'book_name', 50, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BMEMODIST', 4, '出版社', 'publish', 20, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BMEMODIST', 5, '单价', 'price', 14, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BMEMODIST', 6, '数量', 'book_num', 12, 'N', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BMEMODIST', 7, '折扣', 'discount', 12, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_BMEMODIST', 8, '仓号', 'lib_no', 14, 'N', '居中');
-- The conversion summary.
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_COVMEMOLIST', 1, 'ISBN', 'isbn', 26, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_COVMEMOLIST', 2, '书名', 'book_name', 56, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_COVMEMOLIST', 3, '出版社', 'publish', 26, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_COVMEMOLIST', 4, '作者', 'author', 18, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_COVMEMOLIST', 5, '定价', 'price', 14, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_COVMEMOLIST', 6, '数量', 'book_num', 12, 'N', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_COVMEMOLIST', 7, '码洋', 'money_m', 18, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_COVMEMOLIST', 8, '实洋', 'money_s', 18, 'F', '居右');
-- Temporary orders.
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('CLASSORDER', 1, '序号', 'seq_no', 8, 'N', '居中');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('CLASSORDER', 2, '单位名称', 'class_name', 30, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('CLASSORDER', 3, 'ISBN', 'isbn', 26, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('CLASSORDER', 4, '书名', 'book_name', 47, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('CLASSORDER', 5, '出版社', 'publish', 20, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('CLASSORDER', 6, '单价', 'price', 14, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('CLASSORDER', 7, '数量', 'book_num', 12, 'N', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('CLASSORDER', 8, '折扣', 'discount', 12, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('CLASSORDER', 9, '实洋', 'money_s', 18, 'F', '居右');
-- The operation log.
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LOG', 1, '操作类型', 'op_type', 40, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LOG', 2, '操作员姓名', 'op_name', 30, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LOG', 3, '相关单号', 'order_no', 60, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_LOG', 4, '操作时间', 'op_date', 44, 'C', '居左');
-- Standard column templates of the spreadsheet import (the program adds a missing one at first use).
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADBOOK', 1, 'ISBN', 'isbn', 1, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADBOOK', 2, '书名', 'name', 2, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADBOOK', 3, '定价', 'price', 3, 'F', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADBOOK', 4, '出版社', 'publish', 4, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADBOOK', 5, '作者', 'author', 5, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADBOOK', 6, '自编号', 'self_no', 0, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADBOOK', 7, '自定类别', 'self_class', 0, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADBOOK', 8, '库存', 'lib', 0, 'N', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADBOOK', 9, '书目编号', 'id', 0, 'N', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADBOOK', 10, '内容简介', 'bcontent', 0, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADBOOK', 11, '出版日期', 'publish_date', 0, 'D', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADBOOK', 12, '折扣', 'discount', 0, 'F', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLIENT', 1, '名称', 'name', 1, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLIENT', 2, '会员号', 'member_no', 0, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLIENT', 3, '联系人', 'contact', 2, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLIENT', 4, '电话', 'phone', 3, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLIENT', 5, '地址', 'address', 4, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLIENT', 6, '折扣', 'ibdiscount', 0, 'F', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLIENT', 7, '建档日期', 'build_date', 0, 'D', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLIENT', 8, '编号', 'id', 0, 'N', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADMPREMONEY', 1, '会员号', 'member_no', 1, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADMPREMONEY', 2, '预收款', 'premoney', 2, 'F', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADDELEBOOK', 1, '书目编号', 'book_id', 1, 'N', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPHIS', 1, 'ISBN', 'isbn', 1, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPHIS', 2, '书名', 'name', 2, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPHIS', 3, '定价', 'price', 3, 'F', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPHIS', 4, '盘点数', 'lib', 4, 'N', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPHIS', 5, '自编号', 'self_no', 0, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPHIS', 6, '书目编号', 'book_id', 0, 'N', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPHIS', 7, '仓号', 'lib_no', 0, 'N', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPHIS', 8, '货位', 'lib_position', 0, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPHIS', 9, '库存下限', 'lib_low', 0, 'N', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPCHK', 1, 'ISBN', 'isbn', 1, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPCHK', 2, '书名', 'name', 2, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPCHK', 3, '定价', 'price', 3, 'F', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPCHK', 4, '库存', 'lib', 4, 'N', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPCHK', 5, '自编号', 'self_no', 0, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPCHK', 6, '书目编号', 'book_id', 0, 'N', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADLIBUPCHK', 7, '仓号', 'lib_no', 0, 'N', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLASS', 1, '班级名称', 'class_name', 1, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLASS', 2, '院系', 'department', 2, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLASS', 3, '书名', 'book_name', 3, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLASS', 4, 'ISBN', 'isbn', 4, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLASS', 5, '定价', 'price', 5, 'F', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLASS', 6, '作者', 'author', 6, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLASS', 7, '数量', 'book_num', 7, 'N', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADCLASS', 8, '课程名称', 'course_name', 0, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADDISTCHK', 1, '单号', 'order_no', 1, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADDISTCHK', 2, '序号', 'seq_no', 2, 'N', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADDISTCHK', 3, '数量', 'book_num', 3, 'N', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADDISTCHK', 4, '仓号', 'lib_no', 4, 'N', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('DATALOADDISTCHK', 5, '书目编号', 'book_id', 0, 'N', '居左');

-- Vouchers (print type MONEY) and the list of prepayments and other fees.
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_MONEY', 1, '序号', 'seq_no', 10, 'N', '居中');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_MONEY', 2, '单号', 'sub_order_no', 42, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_MONEY', 3, '单据日期', 'order_date', 24, 'C', '居中');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_MONEY', 4, '码洋', 'money_m', 22, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_MONEY', 5, '实洋', 'money_sum', 22, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_MONEY', 6, '本次金额', 'money_pay', 22, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_MONEY', 7, '未结金额', 'money_no', 22, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_PAYOTHER', 1, '单位名称', 'name', 44, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_PAYOTHER', 2, '支付日期', 'log_time', 24, 'C', '居中');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_PAYOTHER', 3, '支付方式', 'pay_name', 20, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_PAYOTHER', 4, '金额', 'money_m', 22, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_PAYOTHER', 5, '备注', 'remark', 48, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_PAYOTHER', 6, '操作员', 'operator', 20, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_FSTORDER', 1, '单位名称', 'name', 40, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_FSTORDER', 2, '下单日期', 'order_date', 22, 'C', '居中');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_FSTORDER', 3, '单号', 'order_no', 26, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_FSTORDER', 4, '实洋', 'money_s', 20, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_FSTORDER', 5, '未结款', 'money_no', 20, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_FSTORDER', 6, '支付方式', 'mode_name', 16, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_FSTORDER', 7, '备注', 'remark', 28, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CLIENTFUND', 1, '编号', 'id', 12, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CLIENTFUND', 2, '名称', 'name', 44, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CLIENTFUND', 3, '未结款', 'tmoney_no', 20, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CLIENTFUND', 4, '退货未结款', 'tbackmoney_no', 20, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CLIENTFUND', 5, '预收预付', 'pre_money', 18, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CLIENTFUND', 6, '其它费用', 'other_fee', 18, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CLIENTFUND', 7, '期初未结', 'fst_moneyno', 18, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_CLIENTFUND', 8, '未结款合计', 'tsubmoney_no', 22, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ACCOUNTLIST', 1, '单据类型', 'cctype', 24, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ACCOUNTLIST', 2, '单号', 'order_no', 26, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ACCOUNTLIST', 3, '下单日期', 'order_date', 24, 'C', '居中');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ACCOUNTLIST', 4, '码洋', 'money_m', 18, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ACCOUNTLIST', 5, '实洋', 'money_s', 18, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ACCOUNTLIST', 6, '未结款', 'money_no', 18, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ACCOUNTLIST', 7, '结款方式', 'mode_dict', 20, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('PRN_ACCOUNTLIST', 8, '备注', 'remark', 24, 'C', '居左');
-- Book analysis: the title and its sums; 原订数 and 毛利 leave the page for the kinds without them.
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ALY_BOOKNUM', 1, 'ISBN', 'isbn', 26, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ALY_BOOKNUM', 2, '书名', 'book_name', 38, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ALY_BOOKNUM', 3, '出版社', 'publish', 20, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ALY_BOOKNUM', 4, '单价', 'price', 12, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ALY_BOOKNUM', 5, '数量', 'book_num', 10, 'N', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ALY_BOOKNUM', 6, '码洋', 'money_m', 16, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ALY_BOOKNUM', 7, '实洋', 'money_s', 16, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ALY_BOOKNUM', 8, '库存', 'lib', 10, 'N', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ALY_BOOKNUM', 9, '原订数', 'originnumber', 12, 'N', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ALY_BOOKNUM', 10, '毛利', 'money_pf', 14, 'F', '居右');
-- Category statistics: the group and its totals.
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ALY_CLASSTOT', 1, '类别', 'key_word', 30, 'C', '居左');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ALY_CLASSTOT', 2, '码洋', 'money_msum', 20, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ALY_CLASSTOT', 3, '实洋', 'money_ssum', 20, 'F', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ALY_CLASSTOT', 4, '数量', 'book_sum', 14, 'N', '居右');
insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, item_type, item_align) values ('ALY_CLASSTOT', 5, '折扣', 'discount_sum', 20, 'F', '居右');
