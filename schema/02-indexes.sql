-- Indexes of the base schema. The lookups they serve are named beside each group; the
-- indexes that the schema upgrade creates itself are not here.

-- Partner statement: rows of one partner, and the purge by age.
create index jx_paylisttemp_client_idx on jx_paylisttemp (store_no, client_id);
create index jx_paylisttemp_ststime_idx on jx_paylisttemp (sts_time);

-- Balance sums per partner and kind.
create index jx_payother_client_idx on jx_payother (store_no, client_id, ctype);

-- Change queue: rows waiting to be sent, and the clean-up by book.
create index jx_uptbooklist_send_idx on jx_uptbooklist (store_no, trans_flag, ctype);
-- The exchange sends the waiting rows of every store up to a time bound.
create index jx_uptbooklist_trans_idx on jx_uptbooklist (trans_flag, sts_time);
create index jx_uptbooklist_book_idx on jx_uptbooklist (book_id);

create index tblplus1_book_idx on tblplus1 (book_id);

-- Catalogue: finding a book by code or title (often across stores), id-only joins, exchange.
create index wq_bookinfo_isbn_idx on wq_bookinfo (isbn);
create index wq_bookinfo_selfno_idx on wq_bookinfo (self_no);
create index wq_bookinfo_name_idx on wq_bookinfo (name);
create index wq_bookinfo_id_idx on wq_bookinfo (id);
create index wq_bookinfo_trans_idx on wq_bookinfo (store_no, trans_flag);
-- The lookup by pinyin initials, periodical number and issue number of the order windows.
create index wq_bookinfo_namejp_idx on wq_bookinfo (name_jp);
create index wq_bookinfo_seqno_idx on wq_bookinfo (seq_no);
create index wq_bookinfo_issueno_idx on wq_bookinfo (issue_no);
-- The book search by publisher and by class; the books still naming a publisher or a
-- second-level class that is about to be deleted.
create index wq_bookinfo_publish_idx on wq_bookinfo (publish);
create index wq_bookinfo_class_idx on wq_bookinfo (self_class, book_class);
-- Stock-taking zeroes the stock of a business class.
create index wq_bookinfo_busiclass_idx on wq_bookinfo (busi_class);

-- Partners: member number check, partner lists, exchange.
create index wq_client_memberno_idx on wq_client (ctype, member_no);
create index wq_client_name_idx on wq_client (store_no, ctype, name);
create index wq_client_trans_idx on wq_client (store_no, trans_flag);

-- Settings are read by name; the name is not unique.
create index wq_configure_name_idx on wq_configure (name);

-- A word occurs once within its dictionary.
create unique index wq_dict_word_uidx on wq_dict (name, key_word);

-- A warehouse name occurs once within its store.
create unique index wq_lib_info_name_uidx on wq_lib_info (store_no, lib_name);

-- Stock: book deletes and merges across stores, exchange.
create index wq_libup_book_idx on wq_libup (book_id);
create index wq_libup_trans_idx on wq_libup (store_no, trans_flag, sts_time);

-- Stock-taking: open counts.
create index wq_libup_history_sts_idx on wq_libup_history (store_no, sts);
create index wq_libup_history_book_idx on wq_libup_history (store_no, book_id, lib_no);
-- Stock-taking records: the period of the records list.
create index wq_libup_history_time_idx on wq_libup_history (sts_time);

-- Order headers and lines: per partner, per date, exchange, cost matching and history.
create index wq_loading_client_idx on wq_loading (store_no, client_id, ctype);
create index wq_loading_date_idx on wq_loading (store_no, order_date);
create index wq_loading_trans_idx on wq_loading (store_no, trans_flag);
create index wq_loadmemo_book_idx on wq_loadmemo (store_no, book_id, ctype);
create index wq_loadmemo_ststime_idx on wq_loadmemo (store_no, sts_time);
create index wq_loadmemo_client_idx on wq_loadmemo (store_no, client_id);
create index wq_sell_client_idx on wq_sell (store_no, client_id, ctype);
create index wq_sell_date_idx on wq_sell (store_no, order_date);
create index wq_sell_trans_idx on wq_sell (store_no, trans_flag);
create index wq_sell_clientono_idx on wq_sell (client_ono, ctype);
create index wq_sellmemo_book_idx on wq_sellmemo (store_no, book_id, ctype);
create index wq_sellmemo_ststime_idx on wq_sellmemo (store_no, sts_time);
create index wq_sellmemo_rent_idx on wq_sellmemo (store_no, ctype, client_id, sts);
create index wq_sellmemo_client_idx on wq_sellmemo (store_no, client_id);
-- The publisher's sales lines the exchange sends: unsent lines of the store up to a time bound.
create index wq_sellmemo_trans_idx on wq_sellmemo (store_no, trans_flag, sts_time);

-- Vouchers: per partner, and the automatic voucher of an order.
create index wq_pay_client_idx on wq_pay (store_no, client_id, ctype);
-- The exchange window counts the unsent vouchers of the store.
create index wq_pay_trans_idx on wq_pay (store_no, trans_flag);
create index wq_paymemo_suborder_idx on wq_paymemo (store_no, sub_order_no, ctype);

-- Layouts are read in column order; switch rows are addressed by (name, seq_no).
create index wq_prn_dict_seq_idx on wq_prn_dict (name, seq_no);

create index wq_publish_name_idx on wq_publish (name);

-- Memos of a partner (the memo list, partner merges).
create index wq_remark_client_idx on wq_remark (store_no, client_id);

-- Store numbers and store names are unique.
create unique index wq_store_no_uidx on wq_store (store_no);
create unique index wq_store_name_uidx on wq_store (store_name);
create index wq_remark_date_idx on wq_remark (store_no, remarkdate);
create index wq_client_ctypename_idx on wq_client (ctype, name);

-- The settlement sums a period over every store (the store tick off): vouchers and order
-- headers by date, and the walk-in client's sales of one store by date.
create index wq_pay_orderdate_idx on wq_pay (order_date);
create index wq_sell_orderdate_idx on wq_sell (order_date);
create index wq_loading_orderdate_idx on wq_loading (order_date);
create index wq_sell_walkin_idx on wq_sell (store_no, client_id, ctype, order_date);

-- The order query lists a store's orders of a period newest first: read backwards from the
-- period's end, the first page takes no sort of every header of the period.
create descending index wq_sell_datedesc_idx on wq_sell (store_no, order_date);
create descending index wq_loading_datedesc_idx on wq_loading (store_no, order_date);
create descending index wq_pay_datedesc_idx on wq_pay (store_no, order_date);
-- The settlement's line sums of a period over every store (the store tick off).
create index wq_sellmemo_time_idx on wq_sellmemo (sts_time);
create index wq_loadmemo_time_idx on wq_loadmemo (sts_time);
-- The stock check sums the open distributions of every store.
create index wq_sellmemo_kind_idx on wq_sellmemo (ctype, sts);
-- The stock value window lists the records of one kind.
create index wq_log_typedate_idx on wq_log (op_type, op_date);
