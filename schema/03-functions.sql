-- Generators, triggers and functions of the base schema.

-- Keys "filled by the database": the trigger fills only a missing key, so rows copied from
-- another database (backup, exchange) keep their own.
create generator gen_wq_libup_history_id;
create generator gen_wq_store_id;
create generator gen_wq_libup_id;

set term ^ ;

create or alter trigger wq_libup_history_bi for wq_libup_history
active before insert position 0
as
begin
  if (new.row_id is null) then new.row_id = gen_id(gen_wq_libup_history_id, 1);
end^

create or alter trigger wq_store_bi for wq_store
active before insert position 0
as
begin
  if (new.id is null) then new.id = gen_id(gen_wq_store_id, 1);
end^

create or alter trigger wq_libup_bi for wq_libup
active before insert position 0
as
begin
  if (new.row_id is null) then new.row_id = gen_id(gen_wq_libup_id, 1);
end^

-- The own store's stock goes to the other site whatever statement changes it: a row sent ('1',
-- or never marked) is marked changed ('2'); a row waiting as new ('0') or changed, and a copy of
-- another site's stock ('3'), keep their mark, as does a statement that sets the mark itself
-- (the exchange writing what it received). A waiting row changed without a time of its own gets
-- the time of the change, so that an exchange that read it before sends it again.
create or alter trigger wq_libup_bu_mark for wq_libup
active before update position 1
as
begin
  if (new.lib is distinct from old.lib and new.trans_flag is not distinct from old.trans_flag
      and trim(new.store_no) is not distinct from
          (select first 1 trim(myvalue) from wq_configure where name = 'STORE_NO')) then
  begin
    if (new.trans_flag = '1' or new.trans_flag is null) then new.trans_flag = '2';
    if (new.trans_flag in ('0', '2') and new.sts_time is not distinct from old.sts_time) then
      new.sts_time = current_timestamp;
  end
end^

-- substr(s, m, n): the characters m through n of s (n is an end position, not a length),
-- the meaning the program's Firebird statements were written for.
create function substr(s varchar(8191), p integer, e integer) returns varchar(8191)
as
begin
  if (s is null or p is null or e is null) then return null;
  if (p < 1 or e < p) then return '';
  return substring(s from p for e - p + 1);
end^

-- strlen(s): the length of s in characters.
create function strlen(s varchar(8191)) returns integer
as
begin
  return char_length(s);
end^

-- contains(s, v): lets the full-text match mode run on Firebird as a case-insensitive
-- "contains".
create function contains(s varchar(8191), v varchar(8191)) returns boolean
as
begin
  return s containing v;
end^

set term ; ^
