-- Base schema of the installation database, version 3.2: every table and column the
-- program expects before its own schema upgrade runs. Later columns, indexes and tables
-- are added by that upgrade and must not appear here.

-- Working rows of the partner statement; purged after three days.
create table jx_paylisttemp (
  store_no    varchar(8),
  client_id   integer,
  order_no    varchar(20),
  ctype       char(1),
  cctype      varchar(20),
  order_date  timestamp,
  pay_id      smallint,
  money_m     double precision,
  money_s     double precision,
  money_no    double precision,
  sts_time    timestamp
);

-- Prepayments, fees and invoice amounts outside the order vouchers.
create table jx_payother (
  store_no    char(5) not null,
  rec_no      integer not null,
  client_id   integer,
  pay_id      integer,
  ctype       char(1),
  money_m     double precision,
  log_time    timestamp,
  remark      varchar(100),
  trans_flag  char(1) default '0',
  constraint pk_jx_payother primary key (store_no, rec_no)
);

-- Queue of catalogue and partner changes waiting to be sent to the other stores.
create table jx_uptbooklist (
  store_no    char(5),
  book_id     integer,
  ctype       char(1),
  trans_flag  char(1) default '0',
  sts_time    timestamp default current_timestamp,
  book_num    integer
);

-- Course assignments of books, uploaded to the online shop.
create table tblplus1 (
  book_id      integer,
  profes_id    varchar(20),
  profes_name  varchar(60),
  class_id     varchar(20),
  class_name   varchar(60),
  trans_flag   char(1) default '0'
);

-- Cover picture and texts (contents, summary, preface) of a book.
create table wq_bookimg (
  store_no  char(5) not null,
  book_id   integer not null,
  btype     char(1) not null,
  bcontent  blob sub_type binary,
  constraint pk_wq_bookimg primary key (store_no, book_id, btype)
);

-- The catalogue: one row per title.
create table wq_bookinfo (
  store_no      char(5) not null,
  id            integer not null,
  isbn          varchar(20),
  self_no       varchar(50),
  name          varchar(100),
  name_jp       varchar(100),
  publish       varchar(20),
  author        varchar(50),
  translator    varchar(50),
  price         double precision,
  in_price      double precision,
  cost_price    double precision,
  discount      double precision default 1.0,
  in_discount   double precision default 1.0,
  fst_price     double precision default 1.0,
  busi_class    varchar(30),
  self_class    varchar(30),
  book_class    varchar(30),
  isbn_class    integer default 0,
  media         varchar(30),
  book_size     varchar(30),
  book_set      varchar(30),
  pack          integer default 0,
  publish_date  timestamp,
  pub_time      varchar(20),
  print_time    integer default 1,
  paper_count   varchar(20),
  page_word     varchar(20),
  print_count   varchar(20),
  seri_name     varchar(50),
  seq_no        varchar(20),
  issue_no      varchar(20),
  cover         integer default 0,
  remark        varchar(100),
  fst_lib       integer default 0,
  sts           char(1) default '0',
  input_time    timestamp default current_timestamp,
  sts_time      timestamp,
  trans_time    timestamp,
  trans_flag    char(1) default '0',
  ctype         char(1),
  end_time      timestamp,
  constraint pk_wq_bookinfo primary key (store_no, id)
);

-- Parameter lists: tax rates, discount factors, amount bounds, switches.
create table wq_busclass (
  id       integer not null,
  name     varchar(30) not null,
  taxrate  double precision,
  constraint pk_wq_busclass primary key (id, name)
);

-- Partners: suppliers, customers, members and the own company.
create table wq_client (
  store_no      char(5) not null,
  id            integer not null,
  ctype         char(1),
  name          varchar(100),
  name_jp       varchar(100),
  cclass        varchar(30),
  province      varchar(30),
  city          varchar(30),
  phone         varchar(50),
  fax           varchar(50),
  postcode      varchar(10),
  address       varchar(100),
  contact       varchar(50),
  email         varchar(50),
  web           varchar(50),
  remark        varchar(100),
  money         varchar(50),
  sub_money     double precision default 0,
  tot_money     double precision default 0,
  ibdiscount    double precision default 1.0,
  bank          varchar(50),
  bank_name     varchar(50),
  bank_no       varchar(50),
  tax_no        varchar(30),
  salesman      varchar(50),
  station       varchar(30),
  member_no     varchar(30),
  member_class  varchar(30),
  build_date    timestamp,
  in_date       timestamp,
  dg_no         varchar(30),
  zz_money      varchar(30),
  ff_man        varchar(30),
  blurb         varchar(100),
  seekmark      char(1),
  sts           char(1) default '0',
  trans_flag    char(1) default '0',
  sub_lib       integer default 0,
  sts_time      timestamp,
  trans_time    timestamp,
  parent_id     integer,
  constraint pk_wq_client primary key (store_no, id)
);

-- Settings as name/value pairs. Column order matters: inserts give no column list.
create table wq_configure (
  name     varchar(100) not null,
  myvalue  varchar(1000)
);

-- Dictionaries: the entries of every combo list.
create table wq_dict (
  name      varchar(30) not null,
  key_id    integer not null,
  key_word  varchar(30),
  constraint pk_wq_dict primary key (name, key_id)
);

-- Copy target of the backup; same shape as wq_dict.
create table wq_dictsts (
  name      varchar(30) not null,
  key_id    integer not null,
  key_word  varchar(30),
  constraint pk_wq_dictsts primary key (name, key_id)
);

-- Warehouses of each store.
create table wq_lib_info (
  id        integer not null,
  lib_name  varchar(30),
  store_no  char(5) not null,
  remark    varchar(100),
  constraint pk_wq_lib_info primary key (store_no, id)
);

-- Stock per store, title and warehouse.
create table wq_libup (
  store_no      char(5) not null,
  book_id       integer not null,
  lib_no        smallint not null,
  lib           integer default 0,
  fst_lib       integer default 0,
  recal_lib     integer default 0,
  lib_low       integer default 0,
  lib_position  varchar(40),
  sts           char(1),
  sts_time      timestamp,
  trans_flag    char(1) default '0',
  trans_time    timestamp,
  row_id        integer,
  constraint pk_wq_libup primary key (store_no, book_id, lib_no)
);

-- Stock-taking lines.
create table wq_libup_history (
  row_id        integer not null,
  store_no      char(5),
  book_id       integer,
  lib_no        integer,
  lib           integer,
  lib_low       integer,
  sts           char(1),
  sts_time      timestamp,
  lib_position  varchar(40),
  operator      varchar(20),
  trans_flag    char(1) default '0',
  constraint pk_wq_libup_history primary key (row_id)
);

-- Purchase-side order headers (purchase, purchase return, order to supplier, transfer, invoice).
create table wq_loading (
  store_no    char(5) not null,
  order_no    varchar(20) not null,
  client_id   integer,
  order_date  timestamp,
  mode_id     integer,
  sent_mode   varchar(30),
  other_fee   double precision default 0,
  rate        double precision,
  to_date     timestamp,
  discount    double precision,
  resp_no     varchar(20),
  remark      varchar(60),
  book_sum    integer,
  money_m     double precision,
  money_s     double precision,
  money_no    double precision,
  money_pf    double precision default 0,
  rec_num     integer,
  print_num   integer default 0,
  operator    varchar(20),
  ctype       char(1),
  cflag       char(1),
  client_ono  varchar(30),
  sts         char(1) default '0',
  sts_time    timestamp default current_timestamp,
  trans_flag  char(1) default '0',
  trans_time  timestamp,
  constraint pk_wq_loading primary key (store_no, order_no)
);

-- Purchase-side order lines.
create table wq_loadmemo (
  store_no      char(5) not null,
  order_no      varchar(20) not null,
  seq_no        smallint not null,
  book_id       integer,
  isbn          varchar(50),
  book_name     varchar(200),
  publish       varchar(50),
  price         double precision,
  discount      double precision,
  book_num      integer,
  money_m       double precision,
  money_s       double precision,
  lib_no        smallint,
  lib_position  varchar(40),
  tempnumber    integer default 0,
  originnumber  integer default 0,
  exch_rate     double precision default 0,
  sell_num      integer default 0,
  pack          varchar(20),
  sts           char(1) default '0',
  sts_time      timestamp,
  trans_flag    char(1) default '0',
  trans_time    timestamp,
  remark        varchar(100),
  client_id     integer,
  ctype         char(1),
  constraint pk_wq_loadmemo primary key (store_no, order_no, seq_no)
);

-- Operation log. Column order matters: inserts give no column list.
create table wq_log (
  op_type   varchar(40),
  order_no  varchar(60),
  op_name   varchar(20),
  op_date   timestamp
);

-- Counters. Column order matters: inserts give no column list.
create table wq_maxid (
  ctype   varchar(40) not null,
  max_id  integer not null,
  constraint pk_wq_maxid primary key (ctype)
);

-- Operators and rights groups.
create table wq_operator (
  store_no    char(5) not null,
  id          varchar(10) not null,
  name        varchar(12),
  pass        varchar(128),
  ibposition  varchar(20),
  rank        varchar(2),
  department  varchar(20),
  sts         char(1),
  sts_time    timestamp,
  constraint pk_wq_operator primary key (store_no, id)
);

-- Rights of each operator. Column order matters: inserts give no column list.
create table wq_operatormemo (
  id         varchar(10) not null,
  yourright  varchar(30) not null,
  cflag      char(1),
  store_no   char(5) not null,
  constraint pk_wq_operatormemo primary key (store_no, id, yourright)
);

-- Serial counters of order and voucher numbers.
create table wq_ordermaxid (
  ctype       varchar(60) not null,
  order_date  varchar(30) not null,
  max_id      integer not null,
  constraint pk_wq_ordermaxid primary key (ctype, order_date)
);

-- Payment and receipt vouchers.
create table wq_pay (
  order_no     varchar(20) not null,
  client_id    integer,
  order_date   timestamp,
  remark       varchar(100),
  pay_id       integer,
  check_nbr    varchar(30),
  invoice_nbr  varchar(30),
  money_sum    double precision,
  money_pay    double precision,
  money_no     double precision,
  ctype        char(1),
  rec_num      integer,
  operator     varchar(20),
  print_num    integer default 0,
  store_no     char(5) not null,
  trans_flag   char(1) default '0',
  sts          char(1) default '0',
  sts_time     timestamp,
  trans_time   timestamp,
  cflag        char(1),
  constraint pk_wq_pay primary key (store_no, order_no)
);

-- Voucher lines: the orders each voucher settles.
create table wq_paymemo (
  order_no      varchar(20) not null,
  seq_no        integer not null,
  store_no      char(5) not null,
  sub_order_no  varchar(25),
  money_sum     double precision,
  money_pay     double precision,
  money_no      double precision,
  ctype         char(1),
  trans_flag    char(1) default '0',
  sts           char(1),
  sts_time      timestamp,
  constraint pk_wq_paymemo primary key (store_no, order_no, seq_no)
);

-- Print, grid and import layouts. Column order matters: inserts give all seven values.
create table wq_prn_dict (
  name        varchar(52) not null,
  seq_no      smallint,
  item_name   varchar(30),
  field_name  varchar(25) not null,
  item_len    smallint,
  item_type   char(1),
  item_align  varchar(8),
  constraint pk_wq_prn_dict primary key (name, field_name)
);

-- Publishers.
create table wq_publish (
  pub_no     varchar(10) not null,
  name       varchar(20),
  full_name  varchar(100),
  pub_class  varchar(20),
  constraint pk_wq_publish primary key (pub_no)
);

-- Memos. Column order matters: inserts give no column list.
create table wq_remark (
  title       varchar(50),
  remarkdate  timestamp,
  markman     varchar(20),
  content     varchar(200),
  client_id   integer,
  rec_no      integer not null,
  store_no    char(5) not null,
  sts         char(1),
  sts_time    timestamp,
  trans_flag  char(1),
  trans_time  timestamp,
  constraint pk_wq_remark primary key (store_no, rec_no)
);

-- Bounds of the system entries of each dictionary.
create table wq_reserve (
  name    varchar(30) not null,
  max_id  integer,
  constraint pk_wq_reserve primary key (name)
);

-- Sales-side order headers (sale, sales return, customer order, distribution, retail, invoice).
create table wq_sell (
  store_no    char(5) not null,
  order_no    varchar(20) not null,
  client_id   integer,
  order_date  timestamp,
  mode_id     integer,
  sent_mode   varchar(30),
  other_fee   double precision default 0,
  rate        double precision,
  to_date     timestamp,
  discount    double precision,
  remark      varchar(60),
  book_sum    integer,
  money_m     double precision,
  money_s     double precision,
  money_no    double precision,
  money_pf    double precision default 0,
  rec_num     integer,
  print_num   integer default 0,
  operator    varchar(20),
  ctype       char(1),
  cflag       char(1),
  client_ono  varchar(30),
  sts         char(1) default '0',
  sts_time    timestamp default current_timestamp,
  trans_flag  char(1) default '0',
  trans_time  timestamp,
  constraint pk_wq_sell primary key (store_no, order_no)
);

-- Sales-side order lines, also the rental lines.
create table wq_sellmemo (
  store_no      char(5) not null,
  order_no      varchar(20) not null,
  seq_no        smallint not null,
  book_id       integer,
  isbn          varchar(50),
  book_name     varchar(200),
  publish       varchar(50),
  price         double precision,
  discount      double precision,
  book_num      integer,
  money_m       double precision,
  money_s       double precision,
  lib_no        smallint,
  lib_position  varchar(40),
  tempnumber    integer default 0,
  originnumber  integer default 0,
  exch_rate     double precision default 0,
  sell_num      integer default 0,
  pack          varchar(20),
  sts           char(1) default '0',
  sts_time      timestamp,
  trans_flag    char(1) default '0',
  trans_time    timestamp,
  remark        varchar(100),
  client_id     integer,
  ctype         char(1),
  constraint pk_wq_sellmemo primary key (store_no, order_no, seq_no)
);

-- Stores of the chain.
create table wq_store (
  id          integer not null,
  store_no    char(5) not null,
  store_name  varchar(50),
  remark      varchar(100),
  constraint pk_wq_store primary key (id)
);
